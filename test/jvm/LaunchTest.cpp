// Jvm::launch against the stand-in runtime and against libraries it cannot use.
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "ErrorHandling.h"
#include "JvmLauncher.h"
#include "LogRecorder.h"
#include "TestSupport.h"

using testsupport::EnvGuard;
using testsupport::TempDir;

namespace {

class JvmLaunch : public testing::Test {
protected:
    JvmLaunch() : record(dir / "record"), recordVar("VX_STANDIN_RECORD", record) {
        jvm.setLibraryPath(testsupport::standinJliPath());
        jvm.addArgument("/bundle/Contents/MacOS/launcher")
            .addArgument("-Dp=a b")
            .addArgument("Main");
        jvm.addEnvVariable("VX_LAUNCH_TEST", "yes");
    }

    // The raw message of the VxError that launch() throws, or "" when it returns.
    std::string launchError() {
        try {
            jvm.launch();
        } catch (const VxError<std::runtime_error>& e) {
            return e.rawMessage();
        }
        return "";
    }

    std::vector<testsupport::JliCall> calls() const {
        // With no record file there was no call to record, so the result is an empty list and the
        // reader is not asked to open a missing file.
        return testsupport::fileExists(record) ? testsupport::readJliCalls(record)
                                               : std::vector<testsupport::JliCall>();
    }

    // Members are built in the order declared here: record needs dir, and recordVar needs record.
    // Reordering them would use a member before it exists.
    TempDir dir;
    const std::string record;
    EnvGuard recordVar;
    EnvGuard envVar{"VX_LAUNCH_TEST"};
    Jvm jvm;
};

TEST_F(JvmLaunch, SucceedsAndCanRunAgain) {
    EXPECT_EQ(launchError(), "");
    // A second launch of the same Jvm has to work too, so the first must not use up its arguments
    // or variables.
    EXPECT_EQ(launchError(), "");

    const std::vector<testsupport::JliCall> made = calls();
    ASSERT_EQ(made.size(), 2u);
    for (const testsupport::JliCall& call : made) {
        EXPECT_EQ(call.argv,
                  (std::vector<std::string>{"/bundle/Contents/MacOS/launcher", "-Dp=a b", "Main"}));
        EXPECT_TRUE(call.argvNullTerminated);
        EXPECT_EQ(call.env.at("VX_LAUNCH_TEST"), "yes");
    }
    EXPECT_EQ(jvm.getArguments().size(), 3u);
}

TEST_F(JvmLaunch, NonZeroResultFails) {
    EnvGuard result("VX_STANDIN_RESULT", "3");
    try {
        jvm.launch();
        FAIL() << "no error";
    } catch (const VxError<std::runtime_error>& e) {
        EXPECT_STREQ(e.rawMessage(), "Failed to launch JVM");
        // The text has the form file(line) at function(): message. The line number is left out of
        // the check, so edits to the launcher do not break it.
        EXPECT_NE(std::string(e.what()).find("JvmLauncher.cpp("), std::string::npos);
        EXPECT_NE(std::string(e.what()).find(") at launch(): Failed to launch JVM"),
                  std::string::npos);
    }
    EXPECT_EQ(calls().size(), 1u);
}

TEST_F(JvmLaunch, FailsOnLibrariesItCannotUse) {
    struct Case {
        const char* name;
        std::string library;
        std::string messageStart;
    };
    const std::string missing = dir / "missing/libjli.so";
    const Case cases[] = {
        {"library cannot be opened", missing, "dlopen(" + missing + ") failed. Error: "},
        {"library lacks JLI_Launch", VX_NO_JLI_LAUNCH_PATH,
         std::string("dlsym(") + VX_NO_JLI_LAUNCH_PATH + ", JLI_Launch) failed. Error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jvm.setLibraryPath(c.library);
        // An empty result, meaning that launch() returned, fails here as well, because no expected
        // start is empty.
        EXPECT_EQ(launchError().compare(0, c.messageStart.size(), c.messageStart), 0)
            << launchError();
    }
    // Both cases fail before the entry point can be called, so no record file appears.
    EXPECT_TRUE(calls().empty());
}

TEST_F(JvmLaunch, TracesMeasuringTwiceAndFillingOnce) {
    LogRecorder log;
    EXPECT_EQ(launchError(), "");

    const std::vector<LogEvent> need = log.withPrefix("Need ");
    const std::vector<LogEvent> initialized = log.withPrefix("Initialized ");
    ASSERT_EQ(need.size(), 2u);
    ASSERT_EQ(initialized.size(), 1u);

    // The counts are path length, arguments and their characters, variables and name characters,
    // values and value characters. NULs and pointers are added by the function: here 153 bytes
    // plus the path's length.
    const int size =
        jvmlLauncherDataSize({testsupport::standinJliPath().size(), 3, 31 + 7 + 4, 1, 14, 1, 3});
    for (const LogEvent& e : need) {
        EXPECT_EQ(e.message, "Need " + std::to_string(size) + " bytes for JvmlLauncherData buffer");
        EXPECT_EQ(e.functionName, "initJvmlLauncherData");
        EXPECT_EQ(e.levelName, "TRACE");
    }
    // The buffer's address differs between runs, so the pattern takes any hexadecimal number
    // there.
    EXPECT_TRUE(std::regex_match(
        initialized[0].message,
        std::regex("Initialized " + std::to_string(size) + " bytes at 0x[0-9a-f]+ address")))
        << initialized[0].message;
    EXPECT_EQ(initialized[0].functionName, "initJvmlLauncherData");

    const std::vector<LogEvent> library = log.withPrefix("JVM library: ");
    ASSERT_EQ(library.size(), 1u);
    EXPECT_EQ(library[0].message, "JVM library: \"" + testsupport::standinJliPath() + "\"");
    EXPECT_EQ(library[0].functionName, "launch");
    EXPECT_EQ(library[0].fileName, "JvmLauncher.cpp");
}

}  // namespace
