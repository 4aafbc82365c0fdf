// The built launcher under valgrind's memcheck in bundles with the stand-in runtime, launching and
// failing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "BadBundles.h"
#include "TestSupport.h"

using namespace testsupport;
using namespace std::string_literals;

namespace {

// Runs the launcher under memcheck once for each row of a table, in a fresh bundle that starts
// from this configuration. A row names the environment, arguments and changes to the bundle, along
// with the exit code and error lines to expect; check() builds the bundle, applies the changes,
// runs the command and compares. One test holds launches that succeed; the other holds launches
// that fail, including the rows shared with the bad input tests. Both are skipped when valgrind is
// absent or the build is sanitized.
const char* const kTypicalCfg =
    "[Application]\n"
    "app.classpath=$APPDIR/app.jar\n"
    "app.classpath=$APPDIR/lib.jar\n"
    "app.modulepath=$ROOTDIR/mods\n"
    "app.mainclass=a.Main\n"
    "app.splash=$APPDIR/missing.png\n"
    "[JavaOptions]\n"
    "java-options=-Xmx64m\n"
    "java-options=-Dbin=$BINDIR\n"
    "[ArgOptions]\n"
    "arguments=first\n"
    "arguments=second one\n";

// One run under memcheck, its fields set by name: Case("name").withEnv(...).failing(...).
struct Case {
    // With nothing else set, a row expects exit code 0 and, unless tracing is on, an empty
    // standard error.
    explicit Case(const std::string& name) : name(name) {}

    // A row shared with the bad input tests: one line, exit code 1.
    explicit Case(const robust::BadBundle& bad)
        : name(bad.name),
          parent(bad.parent),
          setup(bad.breakBundle),
          env(bad.env),
          exitCode(1),
          line(bad.line),
          exact(!bad.prefixOnly),
          lineCount(1) {}

    // Replaces the whole list. Like the other setters it returns the row itself, so calls can be
    // chained on a temporary that is then copied into the table.
    Case& withEnv(const std::vector<std::pair<std::string, std::string> >& v) {
        env = v;
        return *this;
    }
    Case& withArgs(const std::vector<std::string>& v) {
        args = v;
        return *this;
    }
    Case& withSetup(const std::function<void(const Bundle&)>& v) {
        setup = v;
        return *this;
    }
    // Exit code 1 and `count` lines, each starting with `text`.
    Case& failing(std::size_t count, const std::string& text) {
        exitCode = 1;
        lineCount = count;
        // The text is captured by value because the row outlives the argument.
        line = [text](const Bundle&) { return text; };
        return *this;
    }
    // Exit code 1, whatever tracing prints.
    Case& failingWhileTracing() {
        // The line function stays null, so with tracing on check() compares the exit code and
        // leaves standard error alone.
        exitCode = 1;
        return *this;
    }

    std::string name;
    std::string parent;  // the directory the bundle is made in, below the case's own
    std::function<void(const Bundle&)> setup;
    std::vector<std::pair<std::string, std::string> > env;
    std::vector<std::string> args;
    int exitCode = 0;
    // Each line the launcher prints is this, or starts with it unless `exact`; null: standard
    // error is empty unless tracing is on.
    std::function<std::string(const Bundle&)> line;
    bool exact = false;
    std::size_t lineCount = 0;
};

// A program in PATH, or "" when there is none.
std::string findInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "";
    std::string::size_type start = 0;
    // The comparison includes the end of the string, so an empty entry after a trailing colon is
    // tried too. With PATH unset or empty the loop runs once and tries the current directory.
    while (start <= dirs.size()) {
        std::string::size_type end = dirs.find(':', start);
        if (end == std::string::npos) {
            end = dirs.size();
        }
        const std::string dir = dirs.substr(start, end - start);
        start = end + 1;
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::string();
}

// The runs: those that launch, and those that fail.
std::vector<Case> launches() {
    return {
        Case("typical configuration"),
        Case("tracing on").withEnv({{"VORNALIX_DEBUG", "true"}}),
        Case("command line replaces the arguments").withArgs({"a", "-psn_0_1", "\xff"}),
        Case("the runtime enters main twice more").withEnv({{"VX_STANDIN_REENTER", "2"}}),
        Case("library search path already set").withEnv({{"DYLD_LIBRARY_PATH", "/usr/lib:/x"}}),
        Case("configuration with NUL bytes").withSetup([](const Bundle& b) {
            writeFile(
                b.cfgPath,
                "[Application]\napp.mainclass=a\0b\n[ArgOptions]\narguments=\0\narguments\n"s);
        }),
    };
}

std::vector<Case> failures() {
    std::vector<Case> cases = {
        Case("JLI_Launch returns non-zero with tracing on")
            .withEnv({{"VORNALIX_DEBUG", "true"}, {"VX_STANDIN_RESULT", "3"}})
            .failingWhileTracing(),
        Case("the launch fails inside a reentered main too")
            .withEnv({{"VX_STANDIN_REENTER", "1"}, {"VX_STANDIN_RESULT", "5"}})
            .failing(2, "Failed to launch JVM"),
    };
    for (const robust::BadBundle& bad : robust::badBundles()) {
        cases.emplace_back(bad);
    }
    return cases;
}

// A row's test name: its index in a table of rows.
std::string rowName(const ::testing::TestParamInfo<size_t>& info, const std::vector<Case>& rows) {
    return testName(rows.at(info.param).name);
}

// One run of a table under memcheck: each row is a test of its own.
class Memcheck : public ::testing::TestWithParam<size_t> {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so check() can rely on a valgrind path
        // being set.
        if (VX_SANITIZED) {
            GTEST_SKIP()
                << "memcheck cannot run a sanitizer build; the sanitizers check it instead";
        }
        valgrind = findInPath("valgrind");
        if (valgrind.empty()) {
            GTEST_SKIP() << "valgrind is not installed";
        }
    }

    // No invalid access, no use of uninitialised memory and nothing definitely
    // lost: any of them makes valgrind end with exit code 99.
    void check(const Case& c) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const Bundle b =
            makeStandinBundle(dir / (c.parent.empty() ? "p" : c.parent), "App", kTypicalCfg);
        // The changes come after the bundle is complete, so a row can overwrite or remove any part
        // of it, the configuration included.
        if (c.setup) {
            c.setup(b);
        }
        // Valgrind writes its report to a file of its own, which leaves standard error to the
        // launcher and lets its lines be compared exactly.
        const std::string log = dir / "memcheck.log";
        // Rows expect exit code 0 or 1, so 99 can only mean a memcheck error. Definite leaks count
        // as errors only because of the errors-for-leak-kinds option.
        const std::vector<std::string> command = {valgrind,
                                                  "--tool=memcheck",
                                                  "--error-exitcode=99",
                                                  "--leak-check=full",
                                                  "--errors-for-leak-kinds=definite",
                                                  "--show-leak-kinds=definite",
                                                  "--track-origins=yes",
                                                  "--log-file=" + log,
                                                  b.exe};
        Launch launch(c.args);
        launch.env = c.env;
        // Memcheck slows a program down many times over, hence the generous limit.
        launch.timeoutSeconds = 240;
        const ProcessResult r = runs.run(command, launch);
        const std::string report = readFile(log);
        EXPECT_EQ(c.exitCode, r.exitCode) << report;
        // The exit code alone would not show that a report was written; an empty log fails here.
        EXPECT_NE(std::string::npos, report.find("ERROR SUMMARY: 0 errors")) << report;
        EXPECT_EQ("", r.out);
        // Only the first variable is looked at, so a row that turns tracing on must list
        // VORNALIX_DEBUG first.
        const bool tracing = !c.env.empty() && c.env[0].first == "VORNALIX_DEBUG";
        if (c.line) {
            const std::vector<std::string> lines = splitLines(r.err);
            // The count is checked apart from the text, since the loop below would pass over an
            // empty output without a complaint.
            EXPECT_EQ(c.lineCount, lines.size()) << r.err;
            for (const std::string& l : lines) {
                if (c.exact) {
                    EXPECT_EQ(c.line(b), l);
                } else {
                    // rfind with position 0 can match only at the start, which makes this a prefix
                    // test.
                    EXPECT_EQ(0u, l.rfind(c.line(b), 0)) << l;
                }
            }
        } else if (!tracing) {
            EXPECT_EQ("", r.err);
        }
        // Exit code 0 could also come from a launcher that never reached the runtime, so a
        // recorded call is required as well.
        if (c.exitCode == 0) {
            EXPECT_FALSE(runs.calls().empty());
        }
    }

    std::string valgrind;
    StandinRuns runs;
};

class MemcheckLaunches : public Memcheck {};

TEST_P(MemcheckLaunches, Row) {
    check(launches().at(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Rows, MemcheckLaunches, ::testing::Range<size_t>(0, launches().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return rowName(info, launches());
                         });

class MemcheckFailures : public Memcheck {};

TEST_P(MemcheckFailures, Row) {
    check(failures().at(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Rows, MemcheckFailures, ::testing::Range<size_t>(0, failures().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return rowName(info, failures());
                         });

}  // namespace
