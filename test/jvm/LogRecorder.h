// Takes the default logger's sink for a scope and keeps every record it receives.
#ifndef LOGRECORDER_H
#define LOGRECORDER_H

#include <string>
#include <vector>

#include "Log.h"

// Installs itself as the default logger's appender while it lives, stores a copy of each event,
// and puts the previous appender back at the end. Recorders that overlap must therefore end in
// reverse order of creation.
class LogRecorder : public LogAppender {
public:
    LogRecorder() : saved(&Logger::defaultLogger().getAppender()) {
        Logger::defaultLogger().setAppender(*this);
    }
    ~LogRecorder() override { Logger::defaultLogger().setAppender(*saved); }

    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    void append(const LogEvent& v) override { events.push_back(v); }

    std::vector<LogEvent> withPrefix(const std::string& prefix) const {
        std::vector<LogEvent> found;
        for (const LogEvent& e : events) {
            // A message shorter than the prefix simply compares unequal.
            if (e.message.compare(0, prefix.size(), prefix) == 0) {
                found.push_back(e);
            }
        }
        return found;
    }

    std::vector<LogEvent> events;

private:
    LogAppender* saved;
};

#endif  // LOGRECORDER_H
