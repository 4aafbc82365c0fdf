// Tests of the logger core, the generic sinks, the extra-sink scope and the scope tracer.
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Log.h"
#include "TestAppenders.h"
#include "TestSupport.h"

namespace {

// Casts without a range check, so the tests can pass numbers that no enumerator has, such as 4 or
// -1.
Logger::LogLevel level(std::int32_t v) {
    return static_cast<Logger::LogLevel>(v);
}

TEST(Log, StreamAppenderWritesTwoLinesPerRecord) {
    std::ostringstream out;
    StreamLogAppender appender(out);
    const Logger logger(appender);

    // A record is written as the base name, line and function in brackets, then a tab, the level
    // and the message. Of "src/share/F" only "F" is shown.
    logger.log(Logger::TRACE, "src/share/F", 44, "Jvm", std::string("x"));
    EXPECT_EQ("[F:44 (Jvm)]\n\tTRACE: x\n", out.str());

    // Builder overload; line feeds in the message are written as they are.
    out.str("");
    // A backslash ends a directory too, and a negative line or an empty function name is printed
    // as given. The builder joins its pieces to "m1\nm2", whose second line gets no tab of its
    // own.
    logger.log(Logger::ERROR, "a\\b.cpp", -5, "", tstrings::any() << "m1\nm" << 2);
    EXPECT_EQ("[b.cpp:-5 ()]\n\tERROR: m1\nm2\n", out.str());
}

// Needs the default logger still at its standard sink and at TRACE when it starts, so every test
// that changes either has to put it back.
TEST(Log, DefaultLoggerWritesToStandardOutput) {
    Logger& logger = Logger::defaultLogger();
    std::string text;
    {
        // The text is taken out while the capture lasts but compared after it, since GoogleTest
        // prints its own failures to standard output as well.
        testsupport::StdoutCapture out;
        logger.log(Logger::TRACE, "dir/F", 44, "Jvm", std::string("x"));
        text = out.text();
    }
    EXPECT_EQ("[F:44 (Jvm)]\n\tTRACE: x\n", text);

    // A later call neither makes a new logger nor replaces a sink set in between.
    const DefaultLoggerGuard restore;
    RecordingAppender sink;
    logger.setAppender(sink);
    EXPECT_EQ(&logger, &Logger::defaultLogger());
    EXPECT_EQ(&sink, &Logger::defaultLogger().getAppender());
    // All four named levels pass, which holds only while the threshold is TRACE;
    // DefaultLoggerGuard resets it to that value after other tests.
    for (std::int32_t v = 0; v <= 3; ++v) {
        EXPECT_TRUE(Logger::defaultLogger().isLoggable(level(v)));
    }
}

// One level number, the name its record shows, and whether it passes a threshold of TRACE (0) and
// of WARNING (2).
struct LevelCase {
    std::int32_t value;
    const char* name;
    bool loggableAtTrace;
    bool loggableAtWarning;
};

// Levels compare as signed numbers, named or not: INFO (1) passes 0 but not 2, the unnamed 4
// passes both and -1 neither. The two extremes would expose a comparison by subtraction, as the
// minimum less 2 overflows.
TEST(Log, LevelNamesAndNumericComparison) {
    const LevelCase cases[] = {
        {0, "TRACE", true, false},
        {1, "INFO", true, false},
        {2, "WARNING", true, true},
        {3, "ERROR", true, true},
        {4, "UNKNOWN", true, true},
        {-1, "UNKNOWN", false, false},
        {std::numeric_limits<std::int32_t>::max(), "UNKNOWN", true, true},
        {std::numeric_limits<std::int32_t>::min(), "UNKNOWN", false, false},
    };
    RecordingAppender sink;
    Logger logger(sink);
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.value);
        logger.setLogLevel(Logger::TRACE);
        EXPECT_EQ(c.loggableAtTrace, logger.isLoggable(level(c.value)));
        logger.setLogLevel(Logger::WARNING);
        EXPECT_EQ(c.loggableAtWarning, logger.isLoggable(level(c.value)));

        // log() does not filter: every level reaches the sink, below the logger's too.
        sink.events.clear();
        logger.log(level(c.value), "f", 1, "fn", std::string("m"));
        // Stops the test here when nothing arrived, because the next line would read the first
        // element of an empty vector.
        ASSERT_EQ(1u, sink.events.size());
        EXPECT_EQ(c.name, sink.events[0].levelName);
    }
}

// Other paths: the table in ErrorHandlingTest covers every place that shows a source file.
TEST(Log, RecordCarriesTheBaseNameOfTheSourceFile) {
    RecordingAppender sink;
    const Logger logger(sink);
    // The path mixes both separators, and the last one of either kind decides where the base name
    // starts. The function text is kept whole, parentheses included.
    logger.log(Logger::INFO, "/src/share\\native/Log.cpp", 7, "Cls::fn(int)", std::string("msg"));
    ASSERT_EQ(1u, sink.events.size());
    const LogEvent& e = sink.events[0];
    EXPECT_EQ("Log.cpp", e.fileName);
    EXPECT_EQ("INFO", e.levelName);
    EXPECT_EQ(7, e.line);
    EXPECT_EQ("Cls::fn(int)", e.functionName);
    EXPECT_EQ("msg", e.message);
}

// Both sinks write to one journal, so its order is the order of the calls. The swapped pair shows
// that this order follows the constructor's arguments, and the last row that a tee with two null
// slots accepts a record and passes it to nobody.
TEST(Log, TeeFeedsFirstThenSecondAndSkipsNullSlots) {
    std::vector<std::string> journal;
    JournalAppender a(journal, "a");
    JournalAppender b(journal, "b");
    const struct {
        LogAppender* first;
        LogAppender* second;
        std::vector<std::string> expected;
    } cases[] = {
        {&a, &b, {"a:m", "b:m"}}, {&b, &a, {"b:m", "a:m"}}, {nullptr, &b, {"b:m"}},
        {&a, nullptr, {"a:m"}},   {nullptr, nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.expected));
        journal.clear();
        TeeLogAppender tee(c.first, c.second);
        const Logger logger(tee);
        logger.log(Logger::TRACE, "f", 1, "fn", std::string("m"));
        EXPECT_EQ(c.expected, journal);
    }
}

// Each scope puts its sink behind whatever is installed at that moment and gives the earlier sink
// back when it ends. Nested scopes therefore have to end in reverse order, which the blocks here
// ensure.
TEST(Log, WithExtraLogAppenderAddsASinkBehindThePreviousOne) {
    const DefaultLoggerGuard restore;
    std::vector<std::string> journal;
    JournalAppender previous(journal, "previous");
    JournalAppender extra(journal, "extra");
    JournalAppender inner(journal, "inner");
    Logger& logger = Logger::defaultLogger();
    logger.setAppender(previous);
    // Clears the journal first and returns a copy, so each expectation sees the deliveries of a
    // single record.
    const auto logAndTake = [&](const char* message) {
        journal.clear();
        logger.log(Logger::TRACE, "f", 1, "fn", std::string(message));
        return journal;
    };

    {
        const WithExtraLogAppender withExtra(extra);
        EXPECT_EQ((std::vector<std::string>{"previous:1", "extra:1"}), logAndTake("1"));
        {
            // What counts as previous here is the pair already in place, so the record passes
            // "previous" and "extra" before it reaches "inner".
            const WithExtraLogAppender withInner(inner);
            EXPECT_EQ((std::vector<std::string>{"previous:2", "extra:2", "inner:2"}),
                      logAndTake("2"));
        }
        EXPECT_EQ((std::vector<std::string>{"previous:3", "extra:3"}), logAndTake("3"));
    }
    EXPECT_EQ((std::vector<std::string>{"previous:4"}), logAndTake("4"));
    // Compares addresses: the same sink object must be back, and not a wrapper that happens to
    // forward to it.
    EXPECT_EQ(&previous, &logger.getAppender());
}

TEST(Log, ScopeTracerLogsEntryAndExit) {
    RecordingAppender sink;
    Logger logger(sink);
    {
        // The tracer keeps its own copies of the texts it is given.
        std::string file("src/share/native/common/F.cpp");
        std::string function("launchFn");
        const Logger::ScopeTracer tracer(logger, Logger::INFO, file.c_str(), 123, function.c_str(),
                                         "launch");
        // Changes the bytes behind the pointers passed above. A tracer that held those pointers
        // instead of copies would show "G.cpp" and "overwritten" in its exit record.
        file.assign("overwritten/path/G.cpp");
        function.assign("overwritten");

        // The entry record comes from the constructor, so it must be there before the scope ends.
        ASSERT_EQ(1u, sink.events.size());
        const LogEvent& entering = sink.events[0];
        EXPECT_EQ("INFO", entering.levelName);
        EXPECT_EQ("F.cpp", entering.fileName);
        EXPECT_EQ(123, entering.line);
        EXPECT_EQ("launchFn", entering.functionName);
        EXPECT_EQ("Entering launch", entering.message);

        // Once active, the exit record is written even when the level is no longer loggable.
        logger.setLogLevel(Logger::ERROR);
    }
    ASSERT_EQ(2u, sink.events.size());
    const LogEvent& exiting = sink.events[1];
    EXPECT_EQ("INFO", exiting.levelName);
    EXPECT_EQ("F.cpp", exiting.fileName);
    // The exit record has no source line of its own and carries 0; the line of entry, 123, moves
    // into the message.
    EXPECT_EQ(0, exiting.line);
    EXPECT_EQ("launchFn", exiting.functionName);
    EXPECT_EQ("Exiting launch (entered at F.cpp:123)", exiting.message);
}

// Whether the level is loggable is settled at construction. TRACE lies below WARNING here, so the
// tracer stays inactive, and lowering the threshold before it ends does not bring out an exit
// record without its entry.
TEST(Log, InactiveScopeTracerStaysSilent) {
    RecordingAppender sink;
    Logger logger(sink, Logger::WARNING);
    {
        const Logger::ScopeTracer tracer(logger, Logger::TRACE, "F.cpp", 5, "fn", "scope");
        EXPECT_TRUE(sink.events.empty());
        logger.setLogLevel(Logger::TRACE);
    }
    EXPECT_TRUE(sink.events.empty());
}

// Drops every record, and counts those it is given all the same.
class CountingNopAppender : public NopLogAppender {
public:
    void append(const LogEvent&) override { ++count; }

    int count = 0;
};

// With a loggable level the tracer is active from the start, and the sink installed at the time of
// each record decides whether that record is written. Entry and exit can thus appear without each
// other when the sink changes in between.
TEST(Log, ScopeTracerWritesEachRecordOnlyToASinkThatKeepsIt) {
    RecordingAppender sink;
    CountingNopAppender nop;
    Logger logger(nop);
    {
        std::string file("src/F.cpp");
        std::string function("fn");
        const Logger::ScopeTracer tracer(logger, Logger::TRACE, file.c_str(), 7, function.c_str(),
                                         std::string("scope"));
        // The texts must have been copied although no entry record was written, because the exit
        // record still needs them.
        file.assign("overwritten/G.cpp");
        function.assign("overwritten");
        // Built while tracing is off, it ends while tracing is on.
        logger.setAppender(sink);
    }
    EXPECT_EQ(0, nop.count);
    ASSERT_EQ(1u, sink.events.size());
    EXPECT_EQ("F.cpp", sink.events[0].fileName);
    EXPECT_EQ(0, sink.events[0].line);
    EXPECT_EQ("fn", sink.events[0].functionName);
    EXPECT_EQ("Exiting scope (entered at F.cpp:7)", sink.events[0].message);

    {
        // The reverse case: the entry reaches the recording sink and the exit meets the nop sink.
        // The total of two is the earlier exit record plus this entry.
        const Logger::ScopeTracer tracer(logger, Logger::TRACE, "F.cpp", 9, "fn", "other");
        logger.setAppender(nop);
    }
    EXPECT_EQ(0, nop.count);
    ASSERT_EQ(2u, sink.events.size());
    EXPECT_EQ("Entering other", sink.events[1].message);
}

int tracedHelperLine = 0;

void tracedHelper() {
    // The log statement has to stay on the very next line, or the recorded number no longer
    // matches. It is kept in a variable because the test compares it outside this function.
    tracedHelperLine = __LINE__ + 1;
    LOG_TRACE("from helper " << 1);
}

TEST(Log, TracePatternBuildsTheMessageOnlyWhenLoggable) {
    const DefaultLoggerGuard restore;
    RecordingAppender sink;
    Logger& logger = Logger::defaultLogger();
    logger.setAppender(sink);
    int built = 0;
    // Counts how often the macros evaluate their message: it stays 0 while the level is filtered
    // out, and one kept record raises it to exactly 1.
    const auto piece = [&built]() {
        ++built;
        return "piece";
    };

    logger.setLogLevel(Logger::WARNING);
    LOG_TRACE("skipped " << piece());
    LOG_TRACE_IN("launch", "skipped " << piece());
    EXPECT_EQ(0, built);
    EXPECT_TRUE(sink.events.empty());

    // Nothing may come between this line and the macro below it, since the expected number is this
    // line plus one.
    const int warningLine = __LINE__ + 1;
    LOG_WARNING("kept " << piece());
    EXPECT_EQ(1, built);

    logger.setLogLevel(Logger::TRACE);
    const int tracedInLine = __LINE__ + 1;
    LOG_TRACE_IN("operator void *", "n=" << 42 << " " << std::string("s"));
    tracedHelper();

    ASSERT_EQ(3u, sink.events.size());
    EXPECT_EQ("WARNING", sink.events[0].levelName);
    EXPECT_EQ("kept piece", sink.events[0].message);
    EXPECT_EQ(warningLine, sink.events[0].line);
    EXPECT_EQ("LogTest.cpp", sink.events[0].fileName);

    EXPECT_EQ("TRACE", sink.events[1].levelName);
    EXPECT_EQ("n=42 s", sink.events[1].message);
    EXPECT_EQ(tracedInLine, sink.events[1].line);
    // LOG_TRACE_IN records the text it is given as the function name, while plain LOG_TRACE takes
    // the name of the enclosing function, as the helper's record shows.
    EXPECT_EQ("operator void *", sink.events[1].functionName);

    EXPECT_EQ("from helper 1", sink.events[2].message);
    EXPECT_EQ("tracedHelper", sink.events[2].functionName);
    EXPECT_EQ(tracedHelperLine, sink.events[2].line);
    EXPECT_EQ("LogTest.cpp", sink.events[2].fileName);
}

}  // namespace
