// The launcher's diagnostic trace: the default logger, its sinks and the scope tracer.
#ifndef LOG_H
#define LOG_H

#include <cstdint>
#include <ostream>
#include <string>

#include "tstrings.h"

// The platform's part of a log record: empty, no platform adds to it (MacLog.cpp's hooks do
// nothing).
class PlatformLogEvent {};

class LogEvent : public PlatformLogEvent {
public:
    LogEvent() : line(0) {}

    static void init(PlatformLogEvent& logEvent);
    static void appendFormatted(const PlatformLogEvent& logEvent, std::string& buffer);

    std::string levelName;
    std::string fileName;
    int line;
    std::string functionName;
    std::string message;
};

class LogAppender {
public:
    virtual ~LogAppender() {}
    virtual void append(const LogEvent& v) = 0;
    // True for a sink that drops every record: records for it need not be built.
    virtual bool discardsAll() const { return false; }
};

class StreamLogAppender : public LogAppender {
public:
    explicit StreamLogAppender(std::ostream& stream) : stream(&stream) {}
    void append(const LogEvent& v) override;

private:
    std::ostream* stream;
};

class NopLogAppender : public LogAppender {
public:
    void append(const LogEvent&) override {}
    bool discardsAll() const override { return true; }
};

// Passes every record to `first`, then to `second`; a null slot is skipped.
class TeeLogAppender : public LogAppender {
public:
    TeeLogAppender(LogAppender* first, LogAppender* second) : first(first), second(second) {}
    void append(const LogEvent& v) override;

private:
    LogAppender* first;
    LogAppender* second;
};

class Logger {
public:
    // A fixed signed type: values outside the enumerators are valid levels too,
    // printed as UNKNOWN and compared numerically.
    enum LogLevel : std::int32_t { TRACE = 0, INFO = 1, WARNING = 2, ERROR = 3 };

    Logger(LogAppender& appender, LogLevel level = TRACE) : level(level), appender(&appender) {}

    void setLogLevel(LogLevel v) { level = v; }
    bool isLoggable(LogLevel v) const { return v >= level; }

    LogAppender& getAppender() const { return *appender; }
    void setAppender(LogAppender& v) { appender = &v; }

    // Neither overload consults the logger's level: callers filter with isLoggable.
    void log(LogLevel logLevel, const char* fileName, int lineNum, const char* funcName,
             const std::string& message) const;
    void log(LogLevel logLevel, const char* fileName, int lineNum, const char* funcName,
             const tstrings::any& message) const;

    // The process-wide logger; made on first use and never destroyed.
    static Logger& defaultLogger();

    // Platform hooks run from the first defaultLogger() call; empty on this platform.
    static void initializeLogging();
    static void initializingLogging();

    // Logs "Entering <scope>" now and "Exiting <scope> (entered at F:L)" at scope end,
    // but only when the level was loggable at construction; each record only when
    // the sink installed at that moment keeps records.
    class ScopeTracer {
    public:
        ScopeTracer(Logger& logger, LogLevel level, const char* fileName, int lineNum,
                    const char* funcName, const std::string& scopeName);
        ~ScopeTracer();

        ScopeTracer(const ScopeTracer&) = delete;
        ScopeTracer& operator=(const ScopeTracer&) = delete;

    private:
        Logger& logger;
        LogLevel level;
        std::string file;
        int line;
        std::string function;
        std::string scopeName;
        bool active;
    };

private:
    LogLevel level;
    LogAppender* appender;
};

// While alive, the default logger writes to its previous sink and then to `extra`.
// The logger points into this object, so it is neither copied nor moved.
class WithExtraLogAppender {
public:
    explicit WithExtraLogAppender(LogAppender& extra);
    virtual ~WithExtraLogAppender();

    WithExtraLogAppender(const WithExtraLogAppender&) = delete;
    WithExtraLogAppender& operator=(const WithExtraLogAppender&) = delete;

private:
    LogAppender* savedAppender;
    TeeLogAppender tee;
};

// The trace pattern: the message is built only when the level is loggable and
// the sink keeps records; with tracing off a launch builds none.
#define VX_LOG_IN(level, funcName, msg)                                                    \
    do {                                                                                   \
        const Logger& vxLogger = Logger::defaultLogger();                                  \
        if (vxLogger.isLoggable((level)) && !vxLogger.getAppender().discardsAll()) {       \
            vxLogger.log((level), __FILE__, __LINE__, (funcName), tstrings::any() << msg); \
        }                                                                                  \
    } while (0)

#define LOG_TRACE_IN(funcName, msg) VX_LOG_IN(Logger::TRACE, funcName, msg)
#define LOG_TRACE(msg) LOG_TRACE_IN(__func__, msg)
#define LOG_WARNING(msg) VX_LOG_IN(Logger::WARNING, __func__, msg)

#endif  // LOG_H
