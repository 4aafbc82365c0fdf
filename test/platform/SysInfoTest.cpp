// The process's command line and environment.
#include "SysInfo.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ErrorHandling.h"
#include "TestSupport.h"

namespace {

using testsupport::EnvGuard;

// Installs a command line in SysInfo and restores the previous one.
class CommandLine {
public:
    // The arguments are moved into `strings` before any address is taken; the pointers stay good
    // because `strings` is not changed afterwards.
    explicit CommandLine(std::vector<std::string> args) : strings(std::move(args)) {
        for (std::string& s : strings) {
            // For an empty argument this is the address of the terminating null, so it reads as
            // "".
            pointers.push_back(&s[0]);
        }
        // Ends the array as main's argv ends, and is not counted in argc. With no arguments argc
        // is 0 and argv points at this null.
        pointers.push_back(nullptr);
        savedArgc = SysInfo::argc;
        savedArgv = SysInfo::argv;
        SysInfo::argc = static_cast<int>(strings.size());
        SysInfo::argv = pointers.data();
    }
    // The body runs before the members are destroyed, so SysInfo has its old pointers back before
    // the buffers it was reading are freed.
    ~CommandLine() {
        SysInfo::argc = savedArgc;
        SysInfo::argv = savedArgv;
    }

private:
    std::vector<std::string> strings;
    std::vector<char*> pointers;
    int savedArgc;
    char** savedArgv;
};

TEST(SysInfoTest, CommandArgsDropProcessSerialNumbers) {
    typedef std::vector<std::string> Args;
    const auto with = SysInfo::WithProgramName;
    const auto without = SysInfo::WithoutProgramName;
    const struct {
        Args argv;
        // Index 0 counts as the program name even when it is a serial number: {"-psn_0_1", "a"}
        // gives {"a"} in both modes, so "a" is not taken for the program name once the first entry
        // is dropped.
        SysInfo::CommandArgProgramNameMode mode;
        // The prefix that marks a serial number is exactly "-psn_", in lower case and with the
        // underscore: "-psn_" alone is dropped, while "-PSN_0" and "-psn" stay. Empty arguments
        // stay too.
        Args expected;
    } cases[] = {
        {{}, without, {}},
        {{}, with, {}},
        {{"prog"}, without, {}},
        {{"prog", "-psn_0_12345", "a", "b"}, without, {"a", "b"}},
        {{"prog", "-PSN_0", "-psn", "-psn_", "x", "-psn_1"}, without, {"-PSN_0", "-psn", "x"}},
        {{"prog", "a", "", "b"}, with, {"prog", "a", "", "b"}},
        {{"-psn_0_1", "a"}, with, {"a"}},
        {{"-psn_0_1", "a"}, without, {"a"}},
        // Any mode but WithoutProgramName keeps the program name.
        {{"prog", "a"}, static_cast<SysInfo::CommandArgProgramNameMode>(2), {"prog", "a"}},
    };
    for (const auto& c : cases) {
        // The mode belongs in the trace because some command lines appear in two rows that differ
        // only in it.
        SCOPED_TRACE(::testing::PrintToString(c.argv) + " mode " + std::to_string(c.mode));
        // A named object, since a temporary would put the old command line back before the next
        // statement reads it.
        const CommandLine line(c.argv);
        EXPECT_EQ(SysInfo::getCommandArgs(c.mode), c.expected);
    }
}

TEST(SysInfoTest, EnvVariableUnsetAndEmpty) {
    const std::string name = "VX_PLATFORM_TEST_VAR";
    {
        const EnvGuard unset(name);
        EXPECT_FALSE(SysInfo::isEnvVariableSet(name));
        // The fallback stands in for an unset variable only; the second block shows that an empty
        // value counts as set and comes back as "".
        EXPECT_EQ(SysInfo::getEnvVariable(std::nothrow, name, "fallback"), "fallback");
        try {
            // Reached only when nothing was thrown. FAIL returns from the test, so the missing
            // exception cannot go unnoticed.
            SysInfo::getEnvVariable(name);
            FAIL() << name << " is set";
        } catch (const VxErrorBase& e) {
            EXPECT_EQ(std::string(e.rawMessage()),
                      "getenv(VX_PLATFORM_TEST_VAR) failed. Variable not set");
        }
    }
    {
        const EnvGuard empty(name, "");
        EXPECT_TRUE(SysInfo::isEnvVariableSet(name));
        EXPECT_EQ(SysInfo::getEnvVariable(std::nothrow, name, "fallback"), "");
        EXPECT_EQ(SysInfo::getEnvVariable(name), "");
    }
}

TEST(SysInfoTest, SetEnvVariableReplacesAndReportsFailure) {
    const std::string name = "VX_PLATFORM_TEST_VAR";
    const EnvGuard old(name, "old");
    SysInfo::setEnvVariable(name, "new value");
    // Read through std::getenv first, to see the change in the process's environment itself and
    // not just through SysInfo's own getter.
    EXPECT_STREQ(std::getenv(name.c_str()), "new value");
    EXPECT_EQ(SysInfo::getEnvVariable(name), "new value");

    try {
        // setenv rejects a name that contains '=' with EINVAL, which gives a failure that does not
        // depend on the machine. The message carries both the name and the value.
        SysInfo::setEnvVariable("A=B", "v");
        FAIL() << "setenv accepted a name with '='";
    } catch (const VxErrorBase& e) {
        EXPECT_EQ(std::string(e.rawMessage()),
                  std::string("setenv(A=B, v) failed. Error: ") + std::strerror(EINVAL));
    }
}

}  // namespace
