// The built launcher started in temporary bundles on every real Java runtime of the machine.
#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace testsupport;

namespace {

const char* const kJvmDir = "/usr/lib/jvm";
const char* const kNoRuntime = "none";

std::string realPath(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// Every runtime under /usr/lib/jvm, once each however many names link to it.
std::vector<std::string> javaRuntimes() {
    std::set<std::string> homes;
    if (DIR* dir = opendir(kJvmDir)) {
        while (dirent* entry = readdir(dir)) {
            const std::string home = std::string(kJvmDir) + "/" + entry->d_name;
            if (entry->d_name[0] != '.' && fileExists(home + "/lib/libjli.so") &&
                fileExists(home + "/bin/java")) {
                homes.insert(realPath(home));
            }
        }
        closedir(dir);
    }
    std::vector<std::string> result(homes.begin(), homes.end());
    if (result.empty()) {
        result.push_back(kNoRuntime);
    }
    return result;
}

std::string javaDir() {
    return VX_E2E_JAVA_DIR;
}

// The feature release from the runtime's release file ("1.8.0" gives 1); 0 when unknown.
int javaFeatureVersion(const std::string& home) {
    const std::string release = readFile(home + "/release");
    const std::string key = "JAVA_VERSION=\"";
    const size_t pos = release.find(key);
    return pos == std::string::npos ? 0 : std::atoi(release.c_str() + pos + key.size());
}

// What the Java program printed: its "key=value" lines, arguments in order.
struct JavaOutput {
    std::vector<std::string> args;
    std::string appPath, foo, env, greeting, module, javaHome;
};

JavaOutput parse(const std::string& out) {
    JavaOutput o;
    for (const std::string& l : splitLines(out)) {
        const size_t eq = l.find('=');
        const std::string key = l.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : l.substr(eq + 1);
        if (key == "arg") {
            o.args.push_back(value);
        } else if (key == "app-path") {
            o.appPath = value;
        } else if (key == "foo") {
            o.foo = value;
        } else if (key == "env") {
            o.env = value;
        } else if (key == "greeting") {
            o.greeting = value;
        } else if (key == "module") {
            o.module = value;
        } else if (key == "java.home") {
            o.javaHome = value;
        }
    }
    return o;
}

class JavaE2E : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == kNoRuntime) {
            GTEST_SKIP() << "No Java runtime under " << kJvmDir;
        }
        if (javaDir().empty()) {
            GTEST_SKIP() << "No javac was found when the tests were configured";
        }
        if (javaFeatureVersion(GetParam()) < 17) {
            GTEST_SKIP() << "The test program is compiled for Java 17; " << GetParam()
                         << " is older or has no release file";
        }
    }

    // Name.app with the launcher, the program's jars in Contents/app and the given config.
    std::string makeBundle(const std::string& name, const std::string& cfg) {
        const Bundle b = testsupport::makeBundle(tmp.path(), name, cfg);
        for (const char* jar : {"main.jar", "app.jar", "lib.jar", "mods/vx.app.jar"}) {
            copyFile(javaDir() + "/" + jar, b.appDir + "/" + jar, false);
        }
        return b.exe;
    }

    // A launch with the configured Java options and arguments: what every such run prints.
    JavaOutput expectConfiguredLaunch(const ProcessResult& r, const std::string& exe) {
        EXPECT_EQ(0, r.exitCode) << r.err;
        EXPECT_EQ("", r.err);
        JavaOutput o = parse(r.out);
        EXPECT_EQ((std::vector<std::string>{"one", "two words"}), o.args) << r.out;
        EXPECT_EQ(exe, o.appPath);
        EXPECT_EQ("bar", o.foo);
        return o;
    }

    // The runtime's own launcher library under the name the launcher looks for.
    void linkRuntime(const std::string& exe) {
        const std::string root = exe.substr(0, exe.rfind("/Contents/MacOS/"));
        makeSymlink(GetParam() + "/lib/libjli.so",
                    root + "/Contents/runtime/Contents/Home/lib/libjli.dylib");
    }

    ProcessResult run(const std::string& exe, const std::vector<std::string>& args = {}) {
        ProcessOptions opts;
        // Options the runtime would pick up from the environment, and a library path that makes
        // the Linux runtime start the process anew, stay out of the test.
        opts.unsetEnv = {"VORNALIX_DEBUG",    "DYLD_LIBRARY_PATH", "LD_LIBRARY_PATH",
                         "JAVA_TOOL_OPTIONS", "JDK_JAVA_OPTIONS",  "_JAVA_OPTIONS"};
        opts.setEnv = {{"VX_E2E_INHERITED", "inherited value"}};
        // In a sanitized build the leak check at exit stops the JVM's threads, which it does not
        // survive; the launcher's own leaks are checked by the stand-in runs.
        const char* asan = std::getenv("ASAN_OPTIONS");
        opts.setEnv.push_back(
            {"ASAN_OPTIONS", std::string(asan ? asan : "") + (asan ? ":" : "") + "detect_leaks=0"});
        opts.timeoutSeconds = 120;
        ProcessResult r = runProcess(exe, args, opts);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(0, r.signal);
        return r;
    }

    TempDir tmp;
};

const char* const kJavaOptions = "[JavaOptions]\njava-options=-Dfoo=bar\n";
const char* const kArguments = "[ArgOptions]\narguments=one\narguments=two words\n";

TEST_P(JavaE2E, ProgramStartsFromEachPackaging) {
    struct Case {
        const char* name;
        std::string application;  // the [Application] lines
        std::string module;
    };
    const std::vector<Case> cases = {
        {"main jar", "app.mainjar=$APPDIR/main.jar\n", "null"},
        {"main class on a class path of two jars",
         "app.classpath=$APPDIR/app.jar\napp.classpath=$APPDIR/lib.jar\n"
         "app.mainclass=vx.app.Main\n",
         "null"},
        {"main module on a module path",
         "app.modulepath=$APPDIR/mods\napp.mainmodule=vx.app/vx.app.Main\n", "vx.app"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::string exe =
            makeBundle("Pack" + std::to_string(&tc - &cases[0]),
                       "[Application]\n" + tc.application + kJavaOptions + kArguments);
        linkRuntime(exe);

        const JavaOutput o = expectConfiguredLaunch(run(exe), exe);
        EXPECT_EQ("inherited value", o.env);
        EXPECT_EQ("hello from lib", o.greeting);
        EXPECT_EQ(tc.module, o.module);
        EXPECT_EQ(GetParam(), o.javaHome);
    }
}

TEST_P(JavaE2E, CommandLineReplacesTheArguments) {
    const std::string exe = makeBundle(
        "Args", std::string("[Application]\napp.mainjar=$APPDIR/main.jar\n") + kArguments);
    linkRuntime(exe);

    ProcessResult r = run(exe, {"x", "$APPDIR", "-psn_0_42"});
    EXPECT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ((std::vector<std::string>{"x", "$APPDIR"}), parse(r.out).args) << r.out;
}

TEST_P(JavaE2E, ExitCodesOfTheProgram) {
    const std::string exe =
        makeBundle("Exit", std::string("[Application]\napp.mainjar=$APPDIR/main.jar\n"));
    linkRuntime(exe);

    ProcessResult r = run(exe, {"--exit", "3"});
    EXPECT_EQ(3, r.exitCode) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_EQ((std::vector<std::string>{"--exit", "3"}), parse(r.out).args);

    r = run(exe, {"--throw"});
    EXPECT_EQ(1, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find("java.lang.IllegalStateException: thrown on request"))
        << r.err;
    std::vector<std::string> err = splitLines(r.err);
    ASSERT_FALSE(err.empty());
    EXPECT_EQ("Failed to launch JVM", err.back());
}

// A shipped application carries its own runtime, made with jlink, at Contents/runtime.
TEST_P(JavaE2E, BundledJlinkRuntime) {
    const std::string jlink = GetParam() + "/bin/jlink";
    if (!fileExists(jlink)) {
        GTEST_SKIP() << "No jlink in " << GetParam();
    }
    const std::string exe =
        makeBundle("Shipped", std::string("[Application]\napp.mainjar=$APPDIR/main.jar\n") +
                                  kJavaOptions + kArguments);
    const std::string root = exe.substr(0, exe.rfind("/Contents/MacOS/"));
    const std::string home = root + "/Contents/runtime/Contents/Home";
    makeDirs(root + "/Contents/runtime/Contents");
    ProcessResult made =
        runProcess(jlink, {"--add-modules", "java.base", "--output", home, "--strip-debug",
                           "--no-header-files", "--no-man-pages"});
    ASSERT_EQ(0, made.exitCode) << made.out << made.err;
    // The runtime takes its home from where its launcher library really lies: beside libjli.so.
    makeSymlink("libjli.so", home + "/lib/libjli.dylib");

    const JavaOutput o = expectConfiguredLaunch(run(exe), exe);
    EXPECT_EQ(realPath(home), realPath(o.javaHome));
}

std::string runtimeName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param.substr(info.param.rfind('/') + 1);
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Runtimes, JavaE2E, ::testing::ValuesIn(javaRuntimes()), runtimeName);

}  // namespace
