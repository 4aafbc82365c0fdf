// The run frame: switches tracing, runs one launch step, reports its failure, gives the exit code.
#include "app.h"

#include <cstdio>
#include <memory>
#include <new>

#include "ErrorHandling.h"
#include "FailureAlert.h"
#include "FileUtils.h"
#include "Log.h"
#include "SysInfo.h"
#include "SystemLog.h"

namespace {

std::string* theLastErrorMsg = nullptr;

// Through stdio: a C++ stream would set up the locale on every launch.
void writeToStandardError(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// Trace lines on standard error; the function name is left out.
class StandardLogAppender : public LogAppender {
public:
    void append(const LogEvent& v) override {
        // Composed first: the unbuffered stream would otherwise write it piece by piece.
        tstrings::any line;
        line << "[" << v.levelName << "] " << v.fileName << ":" << v.line << ": " << v.message
             << "\n";
        writeToStandardError(line.str());
    }
};

// The launcher's file name, which also names its configuration; empty when the executable's
// path cannot be had, which may be the very failure being reported.
std::string launcherName() {
    try {
        return FileUtils::basename(SysInfo::getProcessModulePath());
    } catch (...) {
        return std::string();
    }
}

// Prints the current last error message once per event it receives, on standard error, in the
// system log and, when standard error reaches no terminal, in an alert: started from Finder or
// the Dock, the launcher's standard error goes nowhere and the user would see nothing.
class LastErrorLogAppender : public LogAppender {
public:
    void append(const LogEvent&) override {
        const std::string message = app::lastErrorMsg();
        writeToStandardError(message + "\n");
        const std::string name = launcherName();
        SystemLog::error(name, message);
        FailureAlert::report(name, message);
    }
};

// The frame's sinks live in raw static storage, built on first use and never
// destroyed: runtime threads may still log through the default logger while the
// process exits and its ordinary statics are torn down.
struct FrameSinks {
    NopLogAppender nop;
    StandardLogAppender standard;
    LastErrorLogAppender lastError;
};

alignas(FrameSinks) unsigned char frameSinksMemory[sizeof(FrameSinks)];
FrameSinks* frameSinksInstance = nullptr;

FrameSinks& frameSinks() {
    if (!frameSinksInstance) {
        frameSinksInstance = new (frameSinksMemory) FrameSinks();
    }
    return *frameSinksInstance;
}

// Adds the last-error sink to the default logger once the launch step is over,
// so only reports of its failure reach it.
class SetLoggerAtEndOfScope {
public:
    SetLoggerAtEndOfScope(std::unique_ptr<WithExtraLogAppender>* holder, LogAppender* extraAppender)
        : holder(holder), extraAppender(extraAppender) {}

    ~SetLoggerAtEndOfScope() {
        try {
            std::unique_ptr<WithExtraLogAppender> extra(new WithExtraLogAppender(*extraAppender));
            *holder = std::move(extra);
        } catch (const std::runtime_error& e) {
            reportError(VX_SOURCE_POS_IN("~SetLoggerAtEndOfScope"), e);
        } catch (...) {
            reportUnknownError(VX_SOURCE_POS_IN("~SetLoggerAtEndOfScope"));
        }
    }

    SetLoggerAtEndOfScope(const SetLoggerAtEndOfScope&) = delete;
    SetLoggerAtEndOfScope& operator=(const SetLoggerAtEndOfScope&) = delete;

private:
    std::unique_ptr<WithExtraLogAppender>* holder;
    LogAppender* extraAppender;
};

// Points theLastErrorMsg at a frame's buffer while its error is reported, and
// clears it on every way out, before the buffer goes away.
class LastErrorMsgScope {
public:
    explicit LastErrorMsgScope(std::string& buffer) : buffer(buffer) {}
    ~LastErrorMsgScope() { theLastErrorMsg = nullptr; }

    void set(const std::string& msg) {
        buffer = msg;
        theLastErrorMsg = &buffer;
    }

    LastErrorMsgScope(const LastErrorMsgScope&) = delete;
    LastErrorMsgScope& operator=(const LastErrorMsgScope&) = delete;

private:
    std::string& buffer;
};

}  // namespace

namespace app {

bool isWithLogging() noexcept {
    try {
        return SysInfo::getEnvVariable(std::nothrow, "VORNALIX_DEBUG", std::string()) == "true";
    } catch (...) {
        // No memory for the value: no trace either.
        return false;
    }
}

std::string lastErrorMsg() {
    return theLastErrorMsg ? *theLastErrorMsg : std::string();
}

LogAppender* defaultLastErrorLogAppender() {
    return &frameSinks().lastError;
}

int launch(const std::nothrow_t&, void (*launchStep)(), LogAppender* lastErrorAppender) {
    FrameSinks& sinks = frameSinks();
    if (isWithLogging()) {
        Logger::defaultLogger().setAppender(sinks.standard);
    } else {
        Logger::defaultLogger().setAppender(sinks.nop);
    }

    // Declared first so that its exit line is the frame's last record.
    const Logger::ScopeTracer tracer(Logger::defaultLogger(), Logger::TRACE, __FILE__, __LINE__,
                                     "launch", "launch");

    std::unique_ptr<WithExtraLogAppender> withLastErrorAppender;
    LogAppender* const lastErrorSink = lastErrorAppender ? lastErrorAppender : &sinks.lastError;
    int result = 1;
    {
        std::string lastErrorMsgBuffer;
        LastErrorMsgScope lastError(lastErrorMsgBuffer);
        const SourceCodePos reportPos = VX_SOURCE_POS_IN("launch");
        try {
            const SetLoggerAtEndOfScope setLastErrorSink(&withLastErrorAppender, lastErrorSink);
            launchStep();
            result = 0;
        } catch (const VxErrorBase& e) {
            lastError.set(e.rawMessage());
            // Rethrown to reach the full message through std::runtime_error::what().
            try {
                throw;
            } catch (const std::runtime_error& re) {
                reportError(reportPos, re);
            } catch (...) {
                // Only a launcher error over another base lands here; none is thrown.
                reportUnknownError(reportPos);
            }
        } catch (const std::runtime_error& e) {
            lastError.set(lastCRTError());
            reportError(reportPos, e);
        } catch (...) {
            lastError.set("Unknown error");
            reportUnknownError(reportPos);
        }
    }
    withLastErrorAppender.reset();
    return result;
}

}  // namespace app
