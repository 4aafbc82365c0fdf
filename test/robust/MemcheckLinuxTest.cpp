// The built launcher under valgrind's memcheck in bundles with the stand-in runtime, launching and
// failing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "RobustSupport.h"
#include "TestSupport.h"

using namespace testsupport;
using namespace std::string_literals;
using robust::Launch;
using robust::StandinBundle;

namespace {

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

struct Case {
    const char* name;
    std::function<void(const StandinBundle&)> setup;
    std::vector<std::pair<std::string, std::string> > env;
    std::vector<std::string> args;
    int exitCode;
    // Each line the launcher prints starts with this; with no lines, stderr is
    // empty unless tracing is on.
    std::function<std::string(const StandinBundle&)> linePrefix;
    std::size_t lineCount;
    // The directory the bundle is made in.
    std::string parentName;
};

std::function<std::string(const StandinBundle&)> line(const std::string& text) {
    return [text](const StandinBundle&) { return text; };
}

class Memcheck : public ::testing::Test {
protected:
    void SetUp() override {
        if (VX_SANITIZED) {
            GTEST_SKIP()
                << "memcheck cannot run a sanitizer build; the sanitizers check it instead";
        }
        valgrind = robust::findInPath("valgrind");
        if (valgrind.empty()) {
            GTEST_SKIP() << "valgrind is not installed";
        }
    }

    // No invalid access, no use of uninitialised memory and nothing definitely
    // lost: any of them makes valgrind end with exit code 99.
    void check(const Case& c) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const StandinBundle b(dir / (c.parentName.empty() ? "p" : c.parentName), "App",
                              kTypicalCfg);
        if (c.setup) {
            c.setup(b);
        }
        const std::string log = dir / "memcheck.log";
        std::vector<std::string> command = {valgrind,
                                            "--tool=memcheck",
                                            "--error-exitcode=99",
                                            "--leak-check=full",
                                            "--errors-for-leak-kinds=definite",
                                            "--show-leak-kinds=definite",
                                            "--track-origins=yes",
                                            "--log-file=" + log,
                                            b.exe};
        Launch launch;
        launch.env = c.env;
        launch.args = c.args;
        const std::string record = dir / "record";
        const ProcessResult r = robust::runWithRecord(command, launch, record, 240);
        const std::string report = readFile(log);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(0, r.signal);
        EXPECT_EQ(c.exitCode, r.exitCode) << report;
        EXPECT_NE(std::string::npos, report.find("ERROR SUMMARY: 0 errors")) << report;
        EXPECT_EQ("", r.out);
        const bool tracing = !c.env.empty() && c.env[0].first == "VORNALIX_DEBUG";
        if (c.linePrefix) {
            const std::vector<std::string> lines = splitLines(r.err);
            EXPECT_EQ(c.lineCount, lines.size()) << r.err;
            for (const std::string& l : lines) {
                EXPECT_EQ(0u, l.rfind(c.linePrefix(b), 0)) << l;
            }
        } else if (!tracing) {
            EXPECT_EQ("", r.err);
        }
        if (c.exitCode == 0) {
            EXPECT_FALSE(readJliCalls(record).empty());
        }
    }

    std::string valgrind;
};

TEST_F(Memcheck, Launches) {
    const Case cases[] = {
        {"typical configuration", nullptr, {}, {}, 0, nullptr, 0, ""},
        {"tracing on", nullptr, {{"VORNALIX_DEBUG", "true"}}, {}, 0, nullptr, 0, ""},
        {"command line replaces the arguments",
         nullptr,
         {},
         {"a", "-psn_0_1", "\xff"},
         0,
         nullptr,
         0,
         ""},
        {"the runtime enters main twice more",
         nullptr,
         {{"VX_STANDIN_REENTER", "2"}},
         {},
         0,
         nullptr,
         0,
         ""},
        {"library search path already set",
         nullptr,
         {{"DYLD_LIBRARY_PATH", "/usr/lib:/x"}},
         {},
         0,
         nullptr,
         0,
         ""},
        {"configuration with NUL bytes",
         [](const StandinBundle& b) {
             writeFile(
                 b.cfgPath,
                 "[Application]\napp.mainclass=a\0b\n[ArgOptions]\narguments=\0\narguments\n"s);
         },
         {},
         {},
         0,
         nullptr,
         0,
         ""},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

TEST_F(Memcheck, Failures) {
    const std::string nojli = robust::noJliLibraryPath();
    const Case cases[] = {
        {"JLI_Launch returns non-zero",
         nullptr,
         {{"VX_STANDIN_RESULT", "3"}},
         {},
         1,
         line("Failed to launch JVM"),
         1,
         ""},
        {"JLI_Launch returns non-zero with tracing on",
         nullptr,
         {{"VORNALIX_DEBUG", "true"}, {"VX_STANDIN_RESULT", "3"}},
         {},
         1,
         nullptr,
         0,
         ""},
        {"the launch fails inside a reentered main too",
         nullptr,
         {{"VX_STANDIN_REENTER", "1"}, {"VX_STANDIN_RESULT", "5"}},
         {},
         1,
         line("Failed to launch JVM"),
         2,
         ""},
        {"no configuration",
         [](const StandinBundle& b) { unlink(b.cfgPath.c_str()); },
         {},
         {},
         1,
         [](const StandinBundle& b) { return "Error opening \"" + b.cfgPath + "\" file: "; },
         1,
         ""},
        {"header without ']'",
         [](const StandinBundle& b) { writeFile(b.cfgPath, "[Application]\n[JavaOptions\n"); },
         {},
         {},
         1,
         [](const StandinBundle& b) { return "Error parsing [" + b.cfgPath + "] file at 2: "; },
         1,
         ""},
        {"configuration that is a FIFO",
         [](const StandinBundle& b) {
             unlink(b.cfgPath.c_str());
             mkfifo(b.cfgPath.c_str(), 0644);
         },
         {},
         {},
         1,
         [](const StandinBundle& b) {
             return "Launcher config file \"" + b.cfgPath + "\" is not a regular file";
         },
         1,
         ""},
        {"relative runtime directory",
         [](const StandinBundle& b) {
             writeFile(b.cfgPath, "[Application]\napp.mainclass=a\napp.runtime=rt\n");
         },
         {},
         {},
         1,
         line("Java runtime directory \"rt\" is not an absolute path"),
         1,
         ""},
        {"no runtime",
         [](const StandinBundle& b) { unlink(b.jliPath.c_str()); },
         {},
         {},
         1,
         line("Failed to find JVM in \""),
         1,
         ""},
        {"runtime that is not a library",
         [](const StandinBundle& b) { writeFile(b.jliPath, "text\n"); },
         {},
         {},
         1,
         [](const StandinBundle& b) { return "dlopen(" + b.jliPath + ") failed. Error: "; },
         1,
         ""},
        {"runtime without JLI_Launch",
         [nojli](const StandinBundle& b) { copyFile(nojli, b.jliPath, false); },
         {},
         {},
         1,
         [](const StandinBundle& b) {
             return "dlsym(" + b.jliPath + ", JLI_Launch) failed. Error: ";
         },
         1,
         ""},
        {"macro expansion that never settles",
         nullptr,
         {},
         {},
         1,
         line("Macro expansion of \"$APPDIR/app.jar\" value of \"app.classpath\" property in "
              "[Application] section does not settle"),
         1,
         "$APPDIR"},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

}  // namespace
