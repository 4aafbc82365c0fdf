// Tests of the launcher's error type, its full message, error reports and the message joiner.
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "ErrorHandling.h"
#include "Log.h"
#include "TestAppenders.h"

namespace {

// Checks the launcher's error type and the functions around it. makeException joins a message with
// a source position; the exception then gives the bare message through rawMessage, and the message
// with file, line and function through what. The throw macros fill in that position, reportError
// and reportUnknownError turn an error into a log event, and two helpers give the text of errno
// and join two messages. Tests that log install a RecordingAppender and restore the shared logger
// afterwards.
TEST(ErrorHandling, WhatHasThePositionAndRawMessageTheSiteText) {
    const VxError<std::runtime_error> built =
        makeException(tstrings::any() << "M" << 1, SourceCodePos("src/dir/F.cpp", "f", 12));
    EXPECT_STREQ("F.cpp(12) at f(): M1", built.what());
    EXPECT_STREQ("M1", built.rawMessage());

    try {
        throw makeException("plain text", SourceCodePos("F", "g", -3));
    } catch (const VxErrorBase& e) {
        EXPECT_STREQ("plain text", e.rawMessage());
        // Rethrows the same object to catch it by its other base, std::runtime_error. A negative
        // line number is printed as it is.
        try {
            throw;
        } catch (const std::runtime_error& re) {
            EXPECT_STREQ("F(-3) at g(): plain text", re.what());
        }
    }
}

int throwingHelperLine = 0;

void throwingHelper() {
    throwingHelperLine = __LINE__ + 1;
    // No name is passed, so the position shows the enclosing function, throwingHelper.
    VX_THROW(std::string("from helper"));
}

TEST(ErrorHandling, ThrowSitesRecordTheirOwnPosition) {
    int line = 0;
    try {
        // One line: compilers disagree on __LINE__ in a macro call that spans lines.
        const std::string what = "x";
        line = __LINE__ + 1;
        VX_THROW_IN("findJvmLib", tstrings::any() << "Failed to find \"" << what << "\" " << 2);
    } catch (const std::runtime_error& e) {
        EXPECT_EQ("ErrorHandlingTest.cpp(" + std::to_string(line) +
                      ") at findJvmLib(): Failed to find \"x\" 2",
                  e.what());
    }

    try {
        throwingHelper();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ("ErrorHandlingTest.cpp(" + std::to_string(throwingHelperLine) +
                      ") at throwingHelper(): from helper",
                  e.what());
    }

    const int posLine = __LINE__ + 1;
    const SourceCodePos pos = VX_SOURCE_POS_IN("operator void *");
    // The position keeps the path as given; it is cut to the base name only where it is shown.
    EXPECT_STREQ(__FILE__, pos.file);
    EXPECT_STREQ("operator void *", pos.function);
    EXPECT_EQ(posLine, pos.line);
}

// Every place that shows a source file: an error's position, an error report and a log record.
TEST(ErrorHandling, PositionsAndRecordsShowTheBaseNameOfTheirFile) {
    // What follows the last '/' or '\' counts, whichever of the two comes later: a/b\c gives c. A
    // path that ends in a separator gives an empty name.
    const struct {
        const char* file;
        const char* fileName;
    } cases[] = {
        {"/src/share/native/common/Log.cpp", "Log.cpp"},
        {"a/b\\c", "c"},
        {"a\\b/c.cpp", "c.cpp"},
        {"plain", "plain"},
        {"dir/", ""},
        {"dir\\", ""},
        {"", ""},
    };
    const DefaultLoggerGuard restore;
    RecordingAppender sink;
    Logger& logger = Logger::defaultLogger();
    logger.setAppender(sink);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const SourceCodePos pos(c.file, "f", 1);
        EXPECT_EQ(std::string(c.fileName) + "(1) at f(): m", makeException("m", pos).what());

        sink.events.clear();
        reportUnknownError(pos);
        logger.log(Logger::INFO, c.file, 1, "f", std::string("m"));
        // The report arrives first and the direct record second; the two indexes below rely on
        // that.
        ASSERT_EQ(2u, sink.events.size());
        EXPECT_EQ(c.fileName, sink.events[0].fileName);
        EXPECT_EQ(c.fileName, sink.events[1].fileName);
    }
}

TEST(ErrorHandling, ReportsAreErrorEventsAtTheReportSite) {
    const DefaultLoggerGuard restore;
    RecordingAppender sink;
    Logger& logger = Logger::defaultLogger();
    logger.setAppender(sink);
    // Reports do not ask isLoggable: they reach the sink above every level.
    logger.setLogLevel(static_cast<Logger::LogLevel>(4));

    const SourceCodePos reportPos("src/share/native/common/app.cpp", "launch", 99);
    const VxError<std::runtime_error> error =
        makeException("no JVM", SourceCodePos("share/AppLauncher.cpp", "findJvmLib", 40));
    reportError(reportPos, error);
    reportError(reportPos, std::runtime_error("plain"));
    reportUnknownError(reportPos);

    const char* const messages[] = {
        "Exception with message 'AppLauncher.cpp(40) at findJvmLib(): no JVM' caught",
        "Exception with message 'plain' caught",
        "Unknown exception caught",
    };
    // Ends the test on a wrong count, as the loop would index past the end of a shorter list.
    ASSERT_EQ(3u, sink.events.size());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(messages[i]);
        const LogEvent& e = sink.events[i];
        EXPECT_EQ("ERROR", e.levelName);
        EXPECT_EQ("app.cpp", e.fileName);
        EXPECT_EQ(99, e.line);
        EXPECT_EQ("launch", e.functionName);
        EXPECT_EQ(messages[i], e.message);
    }
}

TEST(ErrorHandling, LastCRTErrorIsTheTextOfErrno) {
    errno = ENOENT;
    EXPECT_EQ(std::strerror(ENOENT), lastCRTError());
    errno = 0;
    // Even errno 0 has a text. It is copied at once, before other calls can change errno.
    const std::string none = lastCRTError();
    EXPECT_EQ(std::strerror(0), none);
    EXPECT_FALSE(none.empty());
}

TEST(ErrorHandling, JoinErrorMessages) {
    // The first text loses its trailing blanks but keeps its leading ones; the second is trimmed
    // at both ends. A full stop is added unless the first ends in one of ; . , : ! ? so "Failed)"
    // gives "Failed). Retry". A blank text drops out together with its separator. The NUL case
    // needs strings built with a length, and it matters because a strchr lookup in a list of marks
    // also finds the list's own terminator.
    const struct {
        std::string a;
        std::string b;
        std::string joined;
    } cases[] = {
        {"Failed", "Retry", "Failed. Retry"},
        {"Failed;", "Retry", "Failed; Retry"},
        {"Failed.", "Retry", "Failed. Retry"},
        {"Failed,", "Retry", "Failed, Retry"},
        {"Failed:", "Retry", "Failed: Retry"},
        {"Failed!", "Retry", "Failed! Retry"},
        {"Failed?", "Retry", "Failed? Retry"},
        {"Failed)", "Retry", "Failed). Retry"},
        {"  Failed. \t\n", " \v\f\r Retry now  ", "  Failed. Retry now"},
        {"a b", "c d", "a b. c d"},
        {"Failed", "", "Failed"},
        {"Failed", " \t ", "Failed"},
        {"Failed:", "   ", "Failed:"},
        {"", "  Retry  ", "Retry"},
        {" \n ", "Retry", "Retry"},
        {"", "", ""},
        {"  ", "  ", ""},
        // A NUL byte is not one of the punctuation marks.
        {std::string("a\0", 2), "b", std::string("a\0. b", 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.a + "' + '" + c.b + "'");
        EXPECT_EQ(c.joined, joinErrorMessages(c.a, c.b));
    }
}

}  // namespace
