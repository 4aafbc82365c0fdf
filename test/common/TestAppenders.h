// Sinks that record what reaches them, and a guard that gives the default logger its sink back.
#ifndef TESTAPPENDERS_H
#define TESTAPPENDERS_H

#include <string>
#include <vector>

#include "Log.h"

// Keeps a copy of every record.
class RecordingAppender : public LogAppender {
public:
    void append(const LogEvent& v) override { events.push_back(v); }

    std::vector<LogEvent> events;
};

// Writes "<tag>:<message>" into a journal shared with other sinks, to show their order.
class JournalAppender : public LogAppender {
public:
    JournalAppender(std::vector<std::string>& journal, const std::string& tag)
        : journal(journal), tag(tag) {}

    void append(const LogEvent& v) override { journal.push_back(tag + ":" + v.message); }

private:
    std::vector<std::string>& journal;
    std::string tag;
};

// The default logger is process-wide: a test that changes its sink or level puts
// both back, so that cases stay independent when they share a process.
class DefaultLoggerGuard {
public:
    DefaultLoggerGuard() : saved(&Logger::defaultLogger().getAppender()) {}
    ~DefaultLoggerGuard() {
        Logger& logger = Logger::defaultLogger();
        logger.setAppender(*saved);
        logger.setLogLevel(Logger::TRACE);
    }

    DefaultLoggerGuard(const DefaultLoggerGuard&) = delete;
    DefaultLoggerGuard& operator=(const DefaultLoggerGuard&) = delete;

private:
    LogAppender* saved;
};

#endif  // TESTAPPENDERS_H
