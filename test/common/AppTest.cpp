// Tests of the run frame: its outputs on standard error, its exit codes and the trace switch.
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ErrorHandling.h"
#include "Log.h"
#include "TestAppenders.h"
#include "TestSupport.h"
#include "app.h"

namespace {

using testsupport::EnvGuard;
using testsupport::splitLines;

// Runs app::launch with small steps that succeed or throw, and checks what the frame prints,
// returns and logs. The steps record the lines of their trace and throw in two shared variables,
// so texts that contain those lines can be completed only after a step has run. runFrame captures
// both standard streams around one frame and collects the results. The environment variable named
// here decides whether traces appear. The default logger is shared by the tests, so those that run
// a frame here put it back with a guard.
const char* const debugVariable = "VORNALIX_DEBUG";
const char* const noJvmMessage = "Failed to find JVM in \"/no/such/dir\" directory.";

int stepTraceLine = 0;
int stepThrowLine = 0;

void succeedingStep() {
    // LOG_TRACE must stay on the line directly below, or the recorded number no longer matches the
    // traced one.
    stepTraceLine = __LINE__ + 1;
    LOG_TRACE("step ran");
}

void vxErrorStep() {
    stepTraceLine = __LINE__ + 1;
    LOG_TRACE("looking for the runtime");
    // One line: compilers disagree on __LINE__ in a macro call that spans lines.
    stepThrowLine = __LINE__ + 1;
    // The name given here, not vxErrorStep, is what the error's position shows.
    VX_THROW_IN("findJvmLib", tstrings::any() << noJvmMessage);
}

void runtimeErrorStep() {
    stepTraceLine = __LINE__ + 1;
    LOG_TRACE("about to fail");
    // Set after the trace, since logging may change errno. For a runtime_error that is not a
    // launcher error the frame prints the text of errno, not "own text".
    errno = ENOENT;
    throw std::runtime_error("own text");
}

void intStep() {
    stepTraceLine = __LINE__ + 1;
    LOG_TRACE("about to throw an int");
    // An int has no what(), so only a handler for unknown exceptions can take it.
    throw 42;
}

struct FrameOutput {
    int result;
    std::string out;
    std::string err;
    // Read after launch has returned; the tests expect it to be empty even when the step failed.
    std::string lastErrorMsgAfter;
};

// Runs one frame with both standard streams captured; the logger's sink is put back after.
FrameOutput runFrame(void (*step)(), LogAppender* lastErrorAppender = nullptr) {
    // Declared first so that it is destroyed last, after both captures have ended.
    const DefaultLoggerGuard restore;
    testsupport::StdoutCapture out;
    testsupport::StderrCapture err;
    FrameOutput output;
    output.result = app::launch(std::nothrow, step, lastErrorAppender);
    output.lastErrorMsgAfter = app::lastErrorMsg();
    output.err = err.text();
    output.out = out.text();
    return output;
}

// Returns the number in the pattern's first group, which must hold digits. A line that does not
// match is recorded as a failure and gives -1, so the caller goes on and its later comparisons
// still run.
int matchedLine(const std::string& line, const std::string& pattern) {
    std::smatch match;
    if (!std::regex_match(line, match, std::regex(pattern))) {
        ADD_FAILURE() << "'" << line << "' does not match '" << pattern << "'";
        return -1;
    }
    return std::stoi(match[1].str());
}

TEST(RunFrame, OutcomesWithTracingOff) {
    const EnvGuard unset(debugVariable);
    const struct {
        const char* what;
        void (*step)();
        int result;
        // The text meant for the user: the raw message without a position for a launcher error,
        // the text of errno for another runtime_error, and a fixed text for anything else.
        std::string err;
    } cases[] = {
        {"success", succeedingStep, 0, ""},
        {"launcher error", vxErrorStep, 1, std::string(noJvmMessage) + "\n"},
        {"other runtime_error", runtimeErrorStep, 1, std::string(std::strerror(ENOENT)) + "\n"},
        {"not an exception object", intStep, 1, "Unknown error\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FrameOutput output = runFrame(c.step);
        EXPECT_EQ(c.result, output.result);
        EXPECT_EQ(c.err, output.err);
        EXPECT_EQ("", output.out);
        EXPECT_EQ("", output.lastErrorMsgAfter);
    }
}

// Traces, then the report, then the message, then the exit trace.
TEST(RunFrame, TracingOnForEveryOutcome) {
    const EnvGuard on(debugVariable, "true");
    const struct {
        const char* what;
        void (*step)();
        int result;
        const char* stepTrace;
        // Empty: no report; {throw} stands for the line the step threw at.
        std::string report;
        std::string lastError;
    } cases[] = {
        {"success", succeedingStep, 0, "step ran", "", ""},
        {"launcher error", vxErrorStep, 1, "looking for the runtime",
         std::string("Exception with message 'AppTest.cpp({throw}) at findJvmLib(): ") +
             noJvmMessage + "' caught",
         noJvmMessage},
        {"other runtime_error", runtimeErrorStep, 1, "about to fail",
         "Exception with message 'own text' caught", std::strerror(ENOENT)},
        {"not an exception object", intStep, 1, "about to throw an int", "Unknown exception caught",
         "Unknown error"},
    };
    int reportLine = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FrameOutput output = runFrame(c.step);
        EXPECT_EQ(c.result, output.result);
        EXPECT_EQ("", output.out);

        const std::vector<std::string> lines = splitLines(output.err);
        // Success gives the entry, step and exit traces; a failure adds the report and the user's
        // message, 3 + 2 = 5.
        const std::string::size_type expectedLines = c.report.empty() ? 3 : 5;
        ASSERT_EQ(expectedLines, lines.size()) << output.err;
        const int entered = matchedLine(lines[0], R"(\[TRACE\] app\.cpp:(\d+): Entering launch)");
        // The first line has just been held against its pattern and is taken over as it is,
        // because its line number in app.cpp is not known here.
        std::vector<std::string> expected = {
            lines[0],
            "[TRACE] AppTest.cpp:" + std::to_string(stepTraceLine) + ": " + c.stepTrace,
        };
        if (!c.report.empty()) {
            // The three handlers share one report position.
            const int line = matchedLine(lines[2], R"(\[ERROR\] app\.cpp:(\d+): .*)");
            if (reportLine != -1) {
                EXPECT_EQ(reportLine, line);
            }
            reportLine = line;
            std::string report = c.report;
            // The throw line is known only now that the step has run. 7 is the length of
            // "{throw}"; reports without that mark stay as they are.
            const std::string::size_type at = report.find("{throw}");
            if (at != std::string::npos) {
                report.replace(at, 7, std::to_string(stepThrowLine));
            }
            expected.push_back("[ERROR] app.cpp:" + std::to_string(line) + ": " + report);
            expected.push_back(c.lastError);
        }
        expected.push_back("[TRACE] app.cpp:0: Exiting launch (entered at app.cpp:" +
                           std::to_string(entered) + ")");
        EXPECT_EQ(expected, lines);
    }
}

TEST(RunFrame, OnlyTheExactValueTrueSwitchesTracingOn) {
    const struct {
        const char* value;  // null: unset
        bool on;
    } cases[] = {
        {"true", true},   {nullptr, false},  {"", false},      {"TRUE", false},
        {"True", false},  {"1", false},      {"yes", false},   {" true", false},
        {"true ", false}, {"true\n", false}, {"truee", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? "'" + std::string(c.value) + "'" : std::string("unset"));
        // Held by pointer because the constructor, setting or unsetting the variable, is chosen
        // per case while the guard must last for the whole iteration.
        std::unique_ptr<EnvGuard> env(c.value ? new EnvGuard(debugVariable, c.value)
                                              : new EnvGuard(debugVariable));
        EXPECT_EQ(c.on, app::isWithLogging());

        // The sink the frame chose stays installed after it returns.
        const DefaultLoggerGuard restore;
        int result = -1;
        std::string err;
        int afterLine = 0;
        {
            testsupport::StderrCapture capture;
            result = app::launch(std::nothrow, succeedingStep, nullptr);
            afterLine = __LINE__ + 1;
            LOG_TRACE("after the frame");
            err = capture.text();
        }
        EXPECT_EQ(0, result);
        const std::vector<std::string> lines = splitLines(err);
        // With tracing on, the frame's three lines are followed by the one logged after it, at
        // index 3.
        if (c.on) {
            ASSERT_EQ(4u, lines.size()) << err;
            EXPECT_NE(std::string::npos, lines[0].find(": Entering launch"));
            EXPECT_EQ("[TRACE] AppTest.cpp:" + std::to_string(afterLine) + ": after the frame",
                      lines[3]);
        } else {
            EXPECT_EQ("", err);
        }
    }
}

// Records each event with the last error message as it is when the event arrives.
class LastErrorProbe : public LogAppender {
public:
    // Asks for the last error during the call, because it is empty again once the frame has
    // returned. The three parts are joined with '|' so that one string comparison covers them all.
    void append(const LogEvent& v) override {
        seen.push_back(v.levelName + "|" + v.message + "|" + app::lastErrorMsg());
    }

    std::vector<std::string> seen;
};

std::vector<std::string> seenOnVxError() {
    // The report carries the throw position and the last error does not, so the message appears
    // twice in the entry.
    return {"ERROR|Exception with message 'AppTest.cpp(" + std::to_string(stepThrowLine) +
            ") at findJvmLib(): " + noJvmMessage + "' caught|" + noJvmMessage};
}

TEST(RunFrame, LastErrorSinkSeesOnlyTheReportWithTheMessageSet) {
    const EnvGuard unset(debugVariable);
    EXPECT_EQ("", app::lastErrorMsg());
    const struct {
        const char* what;
        void (*step)();
        // Called after the step has run: the launcher error's text holds its throw line.
        std::function<std::vector<std::string>()> seen;
    } cases[] = {
        {"success", succeedingStep, [] { return std::vector<std::string>(); }},
        {"launcher error", vxErrorStep, seenOnVxError},
        {"other runtime_error", runtimeErrorStep,
         [] {
             return std::vector<std::string>{"ERROR|Exception with message 'own text' caught|" +
                                             std::string(std::strerror(ENOENT))};
         }},
        {"not an exception object", intStep,
         [] { return std::vector<std::string>{"ERROR|Unknown exception caught|Unknown error"}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LastErrorProbe probe;
        const FrameOutput output = runFrame(c.step, &probe);
        // The given sink replaces the default one, which would print on standard error.
        EXPECT_EQ("", output.err);
        EXPECT_EQ("", output.lastErrorMsgAfter);
        // Success leaves the list empty, and each failure gives exactly one entry.
        EXPECT_EQ(c.seen(), probe.seen);
    }
}

TEST(RunFrame, DefaultLastErrorSinkCanBePassedExplicitly) {
    const EnvGuard unset(debugVariable);
    // Must print the same as the null sink does for this step in OutcomesWithTracingOff.
    const FrameOutput output = runFrame(vxErrorStep, app::defaultLastErrorLogAppender());
    EXPECT_EQ(1, output.result);
    EXPECT_EQ(std::string(noJvmMessage) + "\n", output.err);
}

TEST(RunFrame, SinksAreRemovedWhenTheFrameReturns) {
    const EnvGuard unset(debugVariable);
    const DefaultLoggerGuard restore;
    LastErrorProbe probe;
    {
        testsupport::StderrCapture err;
        EXPECT_EQ(1, app::launch(std::nothrow, intStep, &probe));
        ASSERT_EQ(1u, probe.seen.size());
        // Only the sink chosen from the environment is left; it discards records.
        Logger::defaultLogger().log(Logger::ERROR, "f", 1, "fn", std::string("after"));
        // The probe is a local of this test, so a logger that kept using it could reach a dead
        // object later; the unchanged count shows that the frame let go of it.
        EXPECT_EQ(1u, probe.seen.size());
        EXPECT_EQ("", err.text());
    }
}

TEST(RunFrame, SinksOutliveTheStaticsOfTheProcess) {
    // The helper logs through the sinks from an exit handler that runs after
    // every static destructor; the last-error sink prints the empty message.
    const struct {
        const char* debug;
        std::string lateOutput;
    } cases[] = {
        {"true", "[TRACE] late.cpp:1: late\n\n"},
        {"false", "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.debug);
        testsupport::ProcessOptions options;
        options.setEnv = {{debugVariable, c.debug}};
        options.timeoutSeconds = 60;
        // Needs a process of its own, as the behaviour under test happens while the process exits.
        const testsupport::ProcessResult r =
            testsupport::runProcess(VX_LATE_LOG_HELPER, {}, options);
        EXPECT_EQ(0, r.signal);
        EXPECT_EQ(0, r.exitCode) << r.err;
        EXPECT_EQ("", r.out);
        // Guards the subtraction below: with a shorter text the unsigned difference would wrap and
        // substr would throw. Only the tail is compared, so anything printed earlier does not
        // matter.
        ASSERT_GE(r.err.size(), c.lateOutput.size()) << r.err;
        EXPECT_EQ(c.lateOutput, r.err.substr(r.err.size() - c.lateOutput.size())) << r.err;
    }
}

}  // namespace
