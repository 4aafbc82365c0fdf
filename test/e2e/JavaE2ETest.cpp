// The built launcher started in temporary bundles on every real Java runtime of the machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JavaSupport.h"
#include "TestSupport.h"

using namespace testsupport;

namespace {

// Comes from the build as a macro. SetUp takes an empty value to mean that no javac was found and
// the jars do not exist.
std::string javaDir() {
    return VX_TEST_JAVA_DIR;
}

// Without a '/', rfind gives npos, and adding 1 wraps it to 0, so the whole path comes back.
// "lib/libjli.so" gives "libjli.so".
std::string baseName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// The parameter is the home directory of one Java runtime, or kNoJavaHome. Each test gets a fresh
// temporary directory for its bundles.
class JavaE2E : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // Checked first, since this value is no directory and the version check below needs a real
        // home. A skip here also keeps the test's body from running.
        if (GetParam() == kNoJavaHome) {
            GTEST_SKIP() << "No Java runtime in " << kJdkList;
        }
        if (javaDir().empty()) {
            GTEST_SKIP() << "No javac was found when the tests were configured";
        }
        if (javaFeatureVersion(GetParam()) < kJavaMin) {
            GTEST_SKIP() << "The test program is compiled for Java " << kJavaMin << "; " << GetParam()
                         << " is older or not in the build's list of JDKs";
        }
    }

    // Name.app with the launcher, the program's jars in Contents/app and the given config.
    Bundle makeBundle(const std::string& name, const std::string& cfg) {
        const Bundle b = testsupport::makeBundle(tmp.path(), name, cfg);
        // Every bundle gets all the jars, whichever it uses, so the packagings differ only in
        // their configuration.
        for (const char* jar : {"main.jar", "app.jar", "lib.jar", "mods/vx.app.jar"}) {
            copyFile(javaDir() + "/" + jar, b.appDir + "/" + jar, false);
        }
        return b;
    }

    // A launch with the configured Java options and arguments: what every such run prints.
    JavaOutput expectConfiguredLaunch(const ProcessResult& r, const std::string& exe) {
        // Usable only for bundles whose configuration includes both kJavaOptions and kArguments.
        // Standard error must equal the program's own text exactly, so a stray line from the
        // launcher or the runtime fails it too.
        EXPECT_EQ(0, r.exitCode) << r.err;
        EXPECT_EQ(kAppStderr, r.err);
        const JavaOutput o(r.out);
        EXPECT_EQ((std::vector<std::string>{"one", "two words"}), o.args()) << r.out;
        EXPECT_EQ(exe, o.value("app-path"));
        EXPECT_EQ("bar", o.value("opt"));
        return o;
    }

    // The runtime's own launcher library under the name the launcher looks for.
    void linkRuntime(const Bundle& b) {
        makeSymlink(GetParam() + "/" + kRuntimeLauncherLibrary, b.jliPath);
    }

    ProcessResult run(const std::string& exe, const std::vector<std::string>& args = {}) {
        ProcessOptions opts = quietJavaProcess(120);
        // The program reports this back as "env", which shows that the launcher passes its
        // environment on.
        opts.setEnv.push_back({"VX_TEST_INHERITED", "inherited value"});
        ProcessResult r = runProcess(exe, args, opts);
        // The exit code is left to the callers, as some runs are meant to end with 3 or 1; a
        // timeout or a signal is wrong for all of them.
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(0, r.signal);
        return r;
    }

    TempDir tmp;
};

// Both texts open with their own section header, so they can follow the [Application] lines
// directly. "two words" is a single argument that holds a space.
const char* const kJavaOptions = "[JavaOptions]\njava-options=-Dapp.opt=bar\n";
const char* const kArguments = "[ArgOptions]\narguments=one\narguments=two words\n";

TEST_P(JavaE2E, ProgramStartsFromEachPackaging) {
    struct Case {
        const char* name;
        std::string application;  // the [Application] lines
        // A class loaded from the class path is in an unnamed module, whose name is null, hence
        // the text "null".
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
        // The row's index, taken from its address, gives each case its own bundle: the third row
        // becomes Pack2. The loop variable must stay a reference into the vector, as a copy's
        // address would give no index.
        const Bundle b = makeBundle("Pack" + std::to_string(&tc - &cases[0]),
                                    "[Application]\n" + tc.application + kJavaOptions + kArguments);
        linkRuntime(b);

        const JavaOutput o = expectConfiguredLaunch(run(b.exe), b.exe);
        EXPECT_EQ("inherited value", o.value("env"));
        EXPECT_EQ("hello from lib", o.value("greeting"));
        EXPECT_EQ(tc.module, o.value("module"));
        // The library is reached through a link in the bundle, yet the runtime must still name its
        // own home and not the bundle.
        EXPECT_EQ(GetParam(), o.value("java.home"));
    }
}

TEST_P(JavaE2E, CommandLineReplacesTheArguments) {
    const Bundle b = makeBundle(
        "Args", std::string("[Application]\napp.mainjar=$APPDIR/main.jar\n") + kArguments);
    linkRuntime(b);

    // The configured "one" and "two words" must vanish altogether. "$APPDIR" arrives unexpanded,
    // unlike in the configuration, and the -psn_ argument is dropped before the program sees it.
    ProcessResult r = run(b.exe, {"x", "$APPDIR", "-psn_0_42"});
    EXPECT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ((std::vector<std::string>{"x", "$APPDIR"}), JavaOutput(r.out).args()) << r.out;
}

TEST_P(JavaE2E, ExitCodesOfTheProgram) {
    // No arguments are configured, so the program sees just those given on each command line.
    const Bundle b =
        makeBundle("Exit", std::string("[Application]\napp.mainjar=$APPDIR/main.jar\n"));
    linkRuntime(b);

    ProcessResult r = run(b.exe, {"--exit", "3"});
    EXPECT_EQ(3, r.exitCode) << r.err;
    EXPECT_EQ(kAppStderr, r.err);
    EXPECT_EQ((std::vector<std::string>{"--exit", "3"}), JavaOutput(r.out).args());

    // An uncaught exception makes the runtime end with 1. Its stack trace comes first and the
    // launcher's own line must be the last one.
    r = run(b.exe, {"--throw"});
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
    const Bundle b =
        makeBundle("Shipped", std::string("[Application]\napp.mainjar=$APPDIR/main.jar\n") +
                                  kJavaOptions + kArguments);
    const std::string home = b.runtimeDir + "/Contents/Home";
    // Creates only the parent: jlink refuses an output directory that already exists.
    makeDirs(b.runtimeDir + "/Contents");
    ProcessResult made =
        runProcess(jlink, {"--add-modules", "java.base", "--output", home, "--strip-debug",
                           "--no-header-files", "--no-man-pages"});
    // Without a runtime the launch below could show nothing, so jlink's output is reported and the
    // test ends here.
    ASSERT_EQ(0, made.exitCode) << made.out << made.err;
    // Where the runtime's library has a name of its own, a link beside it gives it the launcher's:
    // the runtime takes its home from where the library really lies.
    if (std::string(kRuntimeLauncherLibrary) != kLauncherLibrary) {
        // The target is a bare file name, which resolves from the link's own directory, so the
        // link works only because the library lies in that same directory.
        makeSymlink(baseName(kRuntimeLauncherLibrary), b.jliPath);
    }

    const JavaOutput o = expectConfiguredLaunch(run(b.exe), b.exe);
    // Both sides are resolved, since the temporary directory may itself be reached through a link,
    // as on macOS.
    EXPECT_EQ(realPath(home), realPath(o.value("java.home")));
}

// Each home found becomes a separate run of all four tests, named by javaHomeName.
INSTANTIATE_TEST_SUITE_P(Runtimes, JavaE2E,
                         ::testing::ValuesIn(javaHomes({kRuntimeLauncherLibrary, "bin/java"})),
                         javaHomeName);

}  // namespace
