// The launch description: the argument vector a configuration yields, splash detection,
// environment variables and the lifetime trace.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "CfgFile.h"
#include "JvmLauncher.h"
#include "LogRecorder.h"
#include "SysInfo.h"
#include "TestSupport.h"

using testsupport::EnvGuard;
using testsupport::TempDir;

namespace {

// Builds launch descriptions inside the test process and compares their arguments, environment
// pairs and log events with expected values. Config text is parsed first and handed to a Jvm
// object that already holds the launcher path, so the configured arguments follow that path.
// Expected texts contain placeholders, filled in by substitute, because the file paths are known
// only at run time. A LogRecorder has to exist before the Jvm object whose messages it should
// collect. One test changes the environment of the process itself, under EnvGuard objects.
std::string substitute(std::string s, const std::string& from, const std::string& to) {
    for (std::string::size_type pos = s.find(from); pos != std::string::npos;
         pos = s.find(from, pos + to.size())) {
        // The search goes on behind the inserted text, so a replacement that contains the
        // placeholder is not expanded again. An empty placeholder would match for ever.
        s.replace(pos, from.size(), to);
    }
    return s;
}

// Filters by level because the recorder also receives other events, such as the trace written by
// the Jvm constructor.
std::vector<std::string> warnings(const LogRecorder& log) {
    std::vector<std::string> found;
    for (const LogEvent& e : log.events) {
        if (e.levelName == "WARNING") {
            found.push_back(e.message);
        }
    }
    return found;
}

TEST(JvmInitFromConfigFile, ArgumentVectorFollowsTheStepOrder) {
    TempDir dir;
    const std::string splash = dir / "splash.png";
    // The splash option depends on the file being there, so this one is created while missing.png
    // is deliberately left out.
    testsupport::writeFile(splash, "png");
    const std::string missing = dir / "missing.png";
    // The option names the running test program and not the launcher path added by hand below,
    // which shows that it does not come from the first argument.
    const std::string appPath = "-Dvornalix.app-path=" + SysInfo::getProcessModulePath();

    // $SPLASH, $MISSING and $APPPATH stand for the paths above.
    struct Case {
        const char* name;
        const char* cfg;
        std::vector<std::string> args;  // after the launcher path
        std::vector<std::string> warnings;
    };
    // Repeated class paths are joined, repeated module paths are kept apart, and an empty
    // "arguments=" still yields an empty argument. For single values the last one counts: a
    // missing splash file followed by an existing one gives no warning, so just the final value is
    // checked.
    const Case cases[] = {
        {"empty configuration", "", {"$APPPATH"}, {}},
        {"main class only",
         "[Application]\napp.mainclass=com.example.Main\n",
         {"$APPPATH", "com.example.Main"},
         {}},
        // Sections come in the reverse of the step order, and properties within them in
        // no particular order: the steps alone decide.
        {"all nine steps",
         "[ArgOptions]\narguments=first\narguments=\narguments=two words\n"
         "[JavaOptions]\njava-options=-Xmx1g\njava-options=-Dmsg=hello world\n"
         "[Application]\napp.mainjar=app.jar\napp.mainclass=C\napp.mainmodule=m/m.Main\n"
         "app.splash=$SPLASH\napp.classpath=x.jar\napp.classpath=y.jar\n"
         "app.modulepath=a\napp.modulepath=b\n",
         {"--module-path", "a", "--module-path", "b", "-classpath", "x.jar:y.jar",
          "-splash:$SPLASH", "-Xmx1g", "-Dmsg=hello world", "$APPPATH", "-m", "m/m.Main", "C",
          "-jar", "app.jar", "first", "", "two words"},
         {}},
        {"missing splash file",
         "[Application]\napp.splash=$MISSING\napp.mainclass=C\n",
         {"$APPPATH", "C"},
         {"Splash property ignored. File \"$MISSING\" not found"}},
        {"single-valued properties given twice use their last value",
         "[Application]\napp.splash=$MISSING\napp.splash=$SPLASH\n"
         "app.mainmodule=m1/A\napp.mainmodule=m2/B\napp.mainclass=A\napp.mainclass=B\n"
         "app.mainjar=a.jar\napp.mainjar=b.jar\n",
         {"-splash:$SPLASH", "$APPPATH", "-m", "m2/B", "B", "-jar", "b.jar"},
         {}},
        {"properties outside their section and unused ones contribute nothing",
         "[Application]\napp.version=1.0\napp.memory=64m\napp.runtime=/rt\n"
         "java-options=-Xwrong\narguments=wrong\n"
         "[JavaOptions]\napp.mainclass=Wrong\n"
         "[AppCDSJavaOptions]\njava-options=-Xcds\n"
         "[AppCDSGenerateCacheJavaOptions]\njava-options=-Xgen\n"
         "[ArgOptions]\njava-options=-Xargs\n",
         {"$APPPATH"},
         {}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Applied to the config text and to the expectations alike, so both name the same files.
        auto expand = [&](const std::string& s) {
            return substitute(substitute(substitute(s, "$SPLASH", splash), "$MISSING", missing),
                              "$APPPATH", appPath);
        };
        const CfgFile cfg = CfgFile::parse(expand(c.cfg), "test.cfg");

        LogRecorder log;
        Jvm jvm;
        jvm.addArgument("/bundle/Contents/MacOS/launcher");
        // The call must return the object itself, which is what allows calls to be chained.
        EXPECT_EQ(&jvm.initFromConfigFile(cfg), &jvm);

        std::vector<std::string> expected{"/bundle/Contents/MacOS/launcher"};
        for (const std::string& arg : c.args) {
            expected.push_back(expand(arg));
        }
        EXPECT_EQ(jvm.getArguments(), expected);

        std::vector<std::string> expectedWarnings;
        for (const std::string& w : c.warnings) {
            expectedWarnings.push_back(expand(w));
        }
        EXPECT_EQ(warnings(log), expectedWarnings);
        for (const LogEvent& e : log.events) {
            if (e.levelName == "WARNING") {
                EXPECT_EQ(e.functionName, "initFromConfigFile");
                EXPECT_EQ(e.fileName, "JvmLauncher.cpp");
            }
        }
        // A configuration yields arguments alone; environment variables are added separately
        // through addEnvVariable.
        EXPECT_TRUE(jvm.getEnvNames().empty());
    }
}

TEST(Jvm, IsWithSplashMatchesTheExactPrefix) {
    struct Case {
        std::vector<std::string> args;
        bool withSplash;
    };
    // The colon belongs to the prefix, so "-splash" does not count while "-splash:" without a file
    // name does. The match has to be at the start of an argument, but that argument may stand at
    // any index.
    const Case cases[] = {
        {{}, false},
        {{"-Splash:x.png"}, false},
        {{"x-splash:x.png", "-splash"}, false},
        {{"-splash:"}, true},
        {{"launcher", "-Xmx1g", "-splash:x.png"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Jvm jvm;
        for (const std::string& arg : c.args) {
            jvm.addArgument(arg);
        }
        EXPECT_EQ(jvm.isWithSplash(), c.withSplash);
    }
}

TEST(Jvm, SetEnvVariablesSetsThePairsInIndexOrder) {
    EnvGuard one("VX_JVM_TEST_ONE");
    EnvGuard two("VX_JVM_TEST_TWO", "old");
    Jvm jvm;
    jvm.addEnvVariable("VX_JVM_TEST_ONE", "first")
        .addEnvVariable("VX_JVM_TEST_TWO", "a value")
        .addEnvVariable("VX_JVM_TEST_ONE", "second");
    // A name given twice keeps both entries and its place in the order; the second pair does not
    // replace the first in the description.
    EXPECT_EQ(jvm.getEnvNames(),
              (std::vector<std::string>{"VX_JVM_TEST_ONE", "VX_JVM_TEST_TWO", "VX_JVM_TEST_ONE"}));
    EXPECT_EQ(jvm.getEnvValues(), (std::vector<std::string>{"first", "a value", "second"}));

    // Pairs are applied by rising index, so for the repeated name "second" overwrites "first". The
    // value "old" is overwritten as well.
    jvm.setEnvVariables();
    EXPECT_EQ(SysInfo::getEnvVariable("VX_JVM_TEST_ONE"), "second");
    EXPECT_EQ(SysInfo::getEnvVariable("VX_JVM_TEST_TWO"), "a value");
}

TEST(Jvm, ConstructorAndDestructorTraceTheAddress) {
    LogRecorder log;
    std::string address;
    {
        // The inner block ends the object's life while the recorder is still collecting, so the
        // destructor's event is captured too.
        Jvm jvm;
        std::ostringstream out;
        // Streaming the pointer gives the address in the same text form that the trace messages
        // are expected to use.
        out << &jvm;
        address = out.str();
    }
    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events[0].levelName, "TRACE");
    EXPECT_EQ(log.events[0].message, "Jvm(" + address + ")::Jvm()");
    EXPECT_EQ(log.events[0].functionName, "Jvm");
    EXPECT_EQ(log.events[1].levelName, "TRACE");
    EXPECT_EQ(log.events[1].message, "Jvm(" + address + ")::~Jvm()");
    EXPECT_EQ(log.events[1].functionName, "~Jvm");
    EXPECT_EQ(log.events[1].fileName, "JvmLauncher.cpp");
}

}  // namespace
