// The default logger, the generic sinks, the extra-sink scope and the scope tracer.
#include "Log.h"

#include <cstdio>
#include <new>
#include <ostream>

#include "FileUtils.h"

namespace {

// The default logger and its first sink live in raw static storage and are
// never destroyed, so they stay usable until the process ends.
alignas(Logger) unsigned char defaultLoggerMemory[sizeof(Logger)];
Logger* defaultLoggerInstance = nullptr;
int state = 0;  // 0: not initialised, 1: initialising, 2: initialised

const char* levelName(Logger::LogLevel level) {
    static const char* const names[] = {"TRACE", "INFO", "WARNING", "ERROR"};
    const unsigned index = static_cast<unsigned>(level);
    return index < sizeof(names) / sizeof(names[0]) ? names[index] : "UNKNOWN";
}

// The two-line record of a stream sink, without its final line feed.
std::string streamRecord(const LogEvent& v) {
    std::string platformLogStr;
    LogEvent::appendFormatted(v, platformLogStr);

    tstrings::any reply;
    reply << "[" << platformLogStr << v.fileName << ":" << v.line << " (" << v.functionName << ")"
          << "]\n\t" << v.levelName << ": " << v.message;
    return reply.str();
}

// The default logger's first sink: the stream sink's records on the standard
// output, written through stdio so that no C++ stream is set up at start-up.
class StandardOutputLogAppender : public LogAppender {
public:
    void append(const LogEvent& v) override {
        const std::string record = streamRecord(v) + "\n";
        std::fwrite(record.data(), 1, record.size(), stdout);
        std::fflush(stdout);
    }
};

alignas(StandardOutputLogAppender) unsigned char defaultLogAppenderMemory[sizeof(
    StandardOutputLogAppender)];

}  // namespace

void StreamLogAppender::append(const LogEvent& v) {
    *stream << streamRecord(v) << std::endl;
}

void TeeLogAppender::append(const LogEvent& v) {
    if (first) {
        first->append(v);
    }
    if (second) {
        second->append(v);
    }
}

Logger& Logger::defaultLogger() {
    if (!defaultLoggerInstance) {
        LogAppender* appender = new (defaultLogAppenderMemory) StandardOutputLogAppender();
        defaultLoggerInstance = new (defaultLoggerMemory) Logger(*appender, TRACE);
    }
    if (state == 0) {
        state = 1;
        initializeLogging();
        state = 2;
    } else if (state == 1) {
        initializingLogging();
    }
    return *defaultLoggerInstance;
}

void Logger::log(LogLevel logLevel, const char* fileName, int lineNum, const char* funcName,
                 const std::string& message) const {
    LogEvent logEvent;
    LogEvent::init(logEvent);
    logEvent.fileName = FileUtils::basename(fileName);
    logEvent.functionName = funcName;
    logEvent.levelName = levelName(logLevel);
    logEvent.line = lineNum;
    logEvent.message = message;
    appender->append(logEvent);
}

void Logger::log(LogLevel logLevel, const char* fileName, int lineNum, const char* funcName,
                 const tstrings::any& message) const {
    log(logLevel, fileName, lineNum, funcName, message.str());
}

Logger::ScopeTracer::ScopeTracer(Logger& logger, LogLevel level, const char* fileName, int lineNum,
                                 const char* funcName, const std::string& scopeName)
    : logger(logger),
      level(level),
      file(fileName),
      line(lineNum),
      function(funcName),
      scopeName(scopeName),
      active(logger.isLoggable(level)) {
    // Each record is built for the sink installed when it is due, and only when
    // that sink keeps records: the run frame may switch sinks while a tracer lives.
    if (active && !logger.getAppender().discardsAll()) {
        logger.log(level, file.c_str(), line, function.c_str(),
                   tstrings::any() << "Entering " << scopeName);
    }
}

Logger::ScopeTracer::~ScopeTracer() {
    if (active && !logger.getAppender().discardsAll()) {
        try {
            logger.log(level, file.c_str(), 0, function.c_str(),
                       tstrings::any() << "Exiting " << scopeName << " (entered at "
                                       << FileUtils::basename(file) << ":" << line << ")");
        } catch (...) {
            // A destructor must not throw; the exit record is lost.
        }
    }
}

WithExtraLogAppender::WithExtraLogAppender(LogAppender& extra)
    : savedAppender(&Logger::defaultLogger().getAppender()), tee(savedAppender, &extra) {
    Logger::defaultLogger().setAppender(tee);
}

WithExtraLogAppender::~WithExtraLogAppender() {
    Logger::defaultLogger().setAppender(*savedAppender);
}
