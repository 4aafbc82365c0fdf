// The built launcher started in temporary bundles whose runtime is the stand-in launcher library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"

using namespace testsupport;

namespace {

// Runs the real launcher as a child process in a freshly built bundle and compares what the
// process leaves behind: its exit code, its two output streams and the calls that the loaded
// library recorded. A test builds a bundle, installs the recording library in a runtime directory,
// starts the launcher through run() and then reads calls(), in that order. The fixture holds the
// temporary directory and the run records shared by these steps. Loops that start the launcher
// several times expect calls() to show the latest run alone. Small helpers search stderr by line,
// because trace lines carry a prefix and other lines do not.
bool hasLine(const std::string& text, const std::string& line) {
    for (const std::string& l : splitLines(text)) {
        // The whole line has to match. This suits output without a log prefix, such as the "jli
        // lib: [" lines; prefixed trace lines need findLineEndingWith.
        if (l == line) {
            return true;
        }
    }
    return false;
}

// Index of the first line that ends with `tail`, or -1.
int findLineEndingWith(const std::vector<std::string>& all, const std::string& tail) {
    for (size_t i = 0; i < all.size(); ++i) {
        // The length test has to come first: the subtraction is unsigned and would wrap for a line
        // shorter than the tail, and compare would then throw std::out_of_range.
        if (all[i].size() >= tail.size() &&
            all[i].compare(all[i].size() - tail.size(), tail.size(), tail) == 0) {
            return static_cast<int>(i);
        }
    }
    // A caller has to rule out this value before using the result as an index, as the trace test
    // does with ASSERT_GE.
    return -1;
}

// GoogleTest builds a new fixture object for each test, so bundles and records are not shared
// between tests. Members are destroyed in reverse order: runs goes before tmp.
class LauncherE2E : public ::testing::Test {
protected:
    ProcessResult run(const std::string& exe, const Launch& launch = Launch()) {
        return runs.run(exe, launch);
    }
    // Read this after the run it belongs to. Tests that loop expect exactly one call per
    // iteration, so calls of an earlier run must not show up here.
    std::vector<JliCall> calls() const { return runs.calls(); }

    TempDir tmp;
    StandinRuns runs;
};

// Ends with a newline while still inside [Application], so a test can append a line such as
// "app.runtime=..." and have it land in that section.
const char* const kMainClassCfg = "[Application]\napp.mainclass=a.Main\n";

// The order of the vector comes from the launcher and not from the file: app.mainjar is the first
// property below, yet "-jar" follows the main class. Module paths get a flag each, while class
// path entries are joined with ':' behind a single flag.
TEST_F(LauncherE2E, ArgumentVectorInItsFixedOrder) {
    Bundle b = makeBundle(tmp.path(), "Demo",
                          "[Application]\n"
                          "app.mainjar=$APPDIR/app.jar\n"
                          "app.mainclass=a.Main\n"
                          "app.mainmodule=mod/a.Main\n"
                          "app.classpath=$APPDIR/a.jar\n"
                          "app.classpath=$APPDIR/b.jar\n"
                          "app.modulepath=$APPDIR/mods\n"
                          "app.modulepath=$ROOTDIR/more\n"
                          "[JavaOptions]\n"
                          "java-options=-Xmx64m\n"
                          "java-options=-Dwith.blanks=a b\n"
                          "[ArgOptions]\n"
                          "arguments=first\n"
                          "arguments=second one\n");
    installStandin(b.runtimeDir, kFirstJliCandidate);

    ProcessResult r = run(b.exe);
    EXPECT_EQ(0, r.exitCode);
    // Without the debug variable a successful launch prints nothing, so both streams must be
    // empty.
    EXPECT_EQ("", r.err);
    EXPECT_EQ("", r.out);

    std::vector<JliCall> c = calls();
    ASSERT_EQ(1u, c.size());
    // A value with blanks stays one element: "-Dwith.blanks=a b" and "second one" are not split at
    // the blank.
    const std::vector<std::string> expected = {b.exe,
                                               "--module-path",
                                               b.appDir + "/mods",
                                               "--module-path",
                                               b.root + "/more",
                                               "-classpath",
                                               b.appDir + "/a.jar:" + b.appDir + "/b.jar",
                                               "-Xmx64m",
                                               "-Dwith.blanks=a b",
                                               "-Dvornalix.app-path=" + b.exe,
                                               "-m",
                                               "mod/a.Main",
                                               "a.Main",
                                               "-jar",
                                               b.appDir + "/app.jar",
                                               "first",
                                               "second one"};
    EXPECT_EQ(expected, c[0].argv);
    EXPECT_TRUE(c[0].argvNullTerminated);
    // The call's other parameters are compared as strings and in order. "null" and "" are
    // different entries here, so exchanging one for the other fails the test.
    const std::vector<std::string> fixed = {"0",    "null", "0", "null", "",  "",
                                            "java", "java", "0", "0",    "0", "0"};
    EXPECT_EQ(fixed, c[0].fixed);
    // This run does not set VX_STANDIN_REENTER, so no result of a nested entry into main is
    // expected.
    EXPECT_TRUE(c[0].reentryResults.empty());
}

// Arguments from the command line take the place of the configured list as a whole and are not
// expanded. The configured "$APPDIR/default" arrives as a path in the application directory, while
// "$APPDIR" typed by the user arrives as those seven characters.
TEST_F(LauncherE2E, CommandLineReplacesConfiguredArgumentsLiterally) {
    Bundle b = makeBundle(tmp.path(), "Args",
                          "[Application]\napp.mainclass=a.Main\n"
                          "[ArgOptions]\narguments=$APPDIR/default\narguments=two\n");
    installStandin(b.runtimeDir, kFirstJliCandidate);

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> appArgs;
    };
    // The filter takes the exact prefix "-psn_": "-psn" lacks the underscore and "x-psn_" does not
    // begin with it. The defaults are chosen after filtering, so a lone "-psn_0_12345" counts as
    // no arguments, whereas one empty string counts as an argument and keeps the defaults out.
    const std::vector<Case> cases = {
        {"no arguments: the expanded defaults", {}, {b.appDir + "/default", "two"}},
        {"arguments replace the defaults", {"a", "b"}, {"a", "b"}},
        {"macros stay literal",
         {"$APPDIR", "$ROOTDIR/x", "$BINDIR"},
         {"$APPDIR", "$ROOTDIR/x", "$BINDIR"}},
        {"-psn_ arguments dropped", {"-psn_0_12345", "a", "-psn_1"}, {"a"}},
        {"only -psn_ arguments: the defaults", {"-psn_0_12345"}, {b.appDir + "/default", "two"}},
        {"near misses kept", {"-PSN_0", "-psn", "x-psn_"}, {"-PSN_0", "-psn", "x-psn_"}},
        {"an empty argument kept", {""}, {""}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        ProcessResult r = run(b.exe, Launch(tc.args));
        EXPECT_EQ(0, r.exitCode) << r.err;
        std::vector<JliCall> c = calls();
        ASSERT_EQ(1u, c.size());
        // With no Java options configured, just the path option and the main class stand between
        // the launcher path and the application's arguments.
        std::vector<std::string> expected = {b.exe, "-Dvornalix.app-path=" + b.exe, "a.Main"};
        expected.insert(expected.end(), tc.appArgs.begin(), tc.appArgs.end());
        EXPECT_EQ(expected, c[0].argv);
    }
}

// Expansion is plain text replacement that respects case and ignores word ends: "$APPDIRX" becomes
// the application directory followed by "X", while "$appdir" and the unknown "$HOME" stay as
// written.
TEST_F(LauncherE2E, MacrosExpandToTheBundleDirectories) {
    struct Case {
        const char* option;
        std::string expected;  // with {root} standing for the bundle root
    };
    const std::vector<Case> cases = {
        {"-Da=$APPDIR", "-Da={root}/Contents/app"},
        {"-Db=$BINDIR", "-Db={root}/Contents/MacOS"},
        {"-Dc=$ROOTDIR", "-Dc={root}"},
        {"-Dd=$ROOTDIR$ROOTDIR", "-Dd={root}{root}"},
        {"-De=$APPDIRX", "-De={root}/Contents/appX"},
        {"-Df=$HOME/x", "-Df=$HOME/x"},
        {"-Dg=$appdir", "-Dg=$appdir"},
    };
    std::string cfg = "[Application]\napp.mainclass=a.Main\n[JavaOptions]\n";
    for (const Case& tc : cases) {
        cfg += std::string("java-options=") + tc.option + "\n";
    }
    Bundle b = makeBundle(tmp.path(), "Macros", cfg);
    installStandin(b.runtimeDir, kFirstJliCandidate);

    ProcessResult r = run(b.exe);
    ASSERT_EQ(0, r.exitCode) << r.err;
    std::vector<JliCall> c = calls();
    ASSERT_EQ(1u, c.size());
    // Three elements surround the options: the launcher path in front, the path option and the
    // main class behind. Seven cases therefore give ten elements, and option i sits at index i +
    // 1. The loop relies on this size when it indexes argv.
    ASSERT_EQ(cases.size() + 3, c[0].argv.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].option);
        std::string expected = cases[i].expected;
        // The search restarts at the front after each replacement, so "{root}{root}" takes two
        // rounds. It ends because the bundle root does not itself contain "{root}".
        for (size_t pos; (pos = expected.find("{root}")) != std::string::npos;) {
            expected.replace(pos, 6, b.root);
        }
        EXPECT_EQ(expected, c[0].argv[i + 1]);
    }
}

// The runtime directory is settled first and the library is then looked for inside it. A
// configured directory without a library is therefore an error, even if the default runtime has
// one.
TEST_F(LauncherE2E, RuntimeDirectoryAndLibraryCandidates) {
    struct Case {
        const char* name;
        const char* runtimeProperty;  // null: no "app.runtime"
        // Candidates installed as (runtime directory relative to the bundle root, candidate).
        std::vector<std::pair<std::string, std::string> > installed;
        std::string usedLib;        // relative to the root; empty when the launch fails
        // Each case fills in exactly one of usedLib and failedRuntime, and the loop picks its
        // checks by whether usedLib is empty.
        std::string failedRuntime;  // relative to the root
    };
    // Within a runtime, Contents/Home/lib/libjli.dylib is preferred to
    // Contents/Home/lib/jli/libjli.dylib. The case with both installs the preferred one last, so
    // the order of creation cannot explain the result.
    const std::vector<Case> cases = {
        {"default runtime, first candidate",
         nullptr,
         {{"Contents/runtime", kFirstJliCandidate}},
         "Contents/runtime/Contents/Home/lib/libjli.dylib",
         ""},
        {"default runtime, second candidate only",
         nullptr,
         {{"Contents/runtime", kSecondJliCandidate}},
         "Contents/runtime/Contents/Home/lib/jli/libjli.dylib",
         ""},
        {"default runtime, both candidates: the first wins",
         nullptr,
         {{"Contents/runtime", kSecondJliCandidate}, {"Contents/runtime", kFirstJliCandidate}},
         "Contents/runtime/Contents/Home/lib/libjli.dylib",
         ""},
        {"app.runtime with a library, default runtime ignored",
         "$ROOTDIR/jre",
         {{"jre", kFirstJliCandidate}, {"Contents/runtime", kFirstJliCandidate}},
         "jre/Contents/Home/lib/libjli.dylib",
         ""},
        {"app.runtime with the second candidate",
         "$ROOTDIR/jre",
         {{"jre", kSecondJliCandidate}},
         "jre/Contents/Home/lib/jli/libjli.dylib",
         ""},
        {"app.runtime without a library: no fallback to the default runtime",
         "$ROOTDIR/jre",
         {{"Contents/runtime", kFirstJliCandidate}},
         "",
         "jre"},
        {"no runtime at all", nullptr, {}, "", "Contents/runtime"},
        {"a library at neither candidate path",
         nullptr,
         {{"Contents/runtime", "Contents/Home/libjli.dylib"}},
         "",
         "Contents/runtime"},
    };
    int n = 0;
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        std::string cfg = kMainClassCfg;
        if (tc.runtimeProperty) {
            cfg += std::string("app.runtime=") + tc.runtimeProperty + "\n";
        }
        // Each case gets a parent directory of its own, "1", "2" and so on. In a shared one, a
        // library installed for an earlier case could satisfy a later case that must fail.
        const std::string parent = tmp / std::to_string(++n);
        Bundle b = makeBundle(parent, "Rt", cfg);
        for (const auto& inst : tc.installed) {
            installStandin(b.root + "/" + inst.first, inst.second);
        }

        Launch opts;
        // The path of the chosen library shows up in the trace, so these runs need tracing
        // switched on.
        opts.env.push_back({"VORNALIX_DEBUG", "true"});
        ProcessResult r = run(b.exe, opts);
        std::vector<std::string> err = splitLines(r.err);
        if (!tc.usedLib.empty()) {
            EXPECT_EQ(0, r.exitCode) << r.err;
            EXPECT_EQ(1u, calls().size());
            EXPECT_TRUE(hasLine(r.err, "jli lib: [" + b.root + "/" + tc.usedLib + "]")) << r.err;
        } else {
            EXPECT_EQ(1, r.exitCode);
            EXPECT_TRUE(calls().empty());
            // With tracing on, the message comes just before the run frame's exit line.
            ASSERT_GE(err.size(), 2u);
            // The size assertion just before keeps size() - 2 from wrapping around when the output
            // is shorter than two lines.
            EXPECT_EQ(
                "Failed to find JVM in \"" + b.root + "/" + tc.failedRuntime + "\" directory.",
                err[err.size() - 2]);
        }
    }
}

// The application directory is appended to DYLD_LIBRARY_PATH unless it is already one of the
// elements between the colons. If it is there, at whatever position, the inherited value is passed
// on unchanged.
TEST_F(LauncherE2E, LibrarySearchPathGetsTheApplicationDirectory) {
    Bundle b = makeBundle(tmp.path(), "Lib", kMainClassCfg);
    installStandin(b.runtimeDir, kFirstJliCandidate);
    const std::string app = b.appDir;

    struct Case {
        const char* name;
        bool set;
        std::string value;
        bool recorded;  // whether the launch description sets the variable
        std::string seen;
    };
    // Elements are compared as exact text, so a trailing slash or another letter case counts as a
    // different directory and the real one is still added. An empty value behaves like an unset
    // one: the result is the directory alone, without a leading colon.
    const std::vector<Case> cases = {
        {"unset", false, "", true, app},
        {"empty", true, "", true, app},
        {"another value", true, "/usr/lib", true, "/usr/lib:" + app},
        {"already first", true, app + ":/usr/lib", false, app + ":/usr/lib"},
        {"already in the middle", true, "/a:" + app + ":/b", false, "/a:" + app + ":/b"},
        {"already alone", true, app, false, app},
        {"with a trailing slash", true, app + "/", true, app + "/:" + app},
        {"in another case", true, b.root + "/contents/app", true, b.root + "/contents/app:" + app},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Launch opts;
        opts.env.push_back({"VORNALIX_DEBUG", "true"});
        if (tc.set) {
            opts.env.push_back({"DYLD_LIBRARY_PATH", tc.value});
        }
        ProcessResult r = run(b.exe, opts);
        ASSERT_EQ(0, r.exitCode) << r.err;
        std::vector<JliCall> c = calls();
        ASSERT_EQ(1u, c.size());
        // Checked before at(), which throws std::out_of_range for a missing key and would hide
        // which expectation failed.
        ASSERT_EQ(1u, c[0].env.count("DYLD_LIBRARY_PATH"));
        EXPECT_EQ(tc.seen, c[0].env.at("DYLD_LIBRARY_PATH"));
        const std::string traced = "env var[0]: DYLD_LIBRARY_PATH=[" + tc.seen + "]";
        EXPECT_EQ(tc.recorded, hasLine(r.err, traced)) << r.err;
        // When the variable needs no change, the description contains no environment variable at
        // all, so the trace must not show an "env var[" line with whatever index.
        EXPECT_EQ(tc.recorded, r.err.find("env var[") != std::string::npos);
    }
}

// Reading, parsing, expanding and launching can each fail, and all four end alike: one line on
// stderr, nothing on stdout and exit code 1. The runtime's own result of 5 is not passed on as the
// exit code.
TEST_F(LauncherE2E, FailuresEndWithOneLineAndExitCodeOne) {
    struct Case {
        const char* name;
        std::string parentName;  // the directory that holds the bundle
        std::string cfg;
        bool writeCfg;  // false: the bundle has no config file
        std::vector<std::pair<std::string, std::string> > env;
        std::string message;  // {cfg} stands for the config path; empty: checked below
    };
    // Config lines are counted from 1: the unclosed "[ArgOptions" is the second line of its text,
    // hence "at 2" in the message.
    const std::vector<Case> cases = {
        {"missing config file",
         "plain",
         "",
         false,
         {},
         "Error opening \"{cfg}\" file: No such file or directory"},
        {"section header without ']'",
         "plain",
         "[Application]\n[ArgOptions\narguments=a\n",
         true,
         {},
         "Error parsing [{cfg}] file at 2: Missing ']' character"},
        {"runtime launch fails",
         "plain",
         kMainClassCfg,
         true,
         {{"VX_STANDIN_RESULT", "5"}},
         "Failed to launch JVM"},
        {"bundle under a directory named $APPDIR",
         "$APPDIR",
         "[Application]\napp.mainjar=$APPDIR/app.jar\n",
         true,
         {},
         ""},
    };
    int n = 0;
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        // The counter comes first so that the last directory name can be literally "$APPDIR", as
        // in "4/$APPDIR". The application directory then contains the macro's own name, and each
        // replacement of $APPDIR brings in another $APPDIR.
        const std::string parent = tmp / (std::to_string(++n) + "/" + tc.parentName);
        Bundle b = makeBundle(parent, "Bad", tc.cfg);
        if (!tc.writeCfg) {
            // makeBundle writes a config file even for an empty text, so the case of a missing
            // file has to delete it. The assertion also confirms that there was a file to delete.
            ASSERT_EQ(0, std::remove(b.cfgPath.c_str()));
        }
        installStandin(b.runtimeDir, kFirstJliCandidate);

        Launch opts;
        opts.env = tc.env;
        ProcessResult r = run(b.exe, opts);
        EXPECT_EQ(1, r.exitCode);
        EXPECT_EQ("", r.out);
        std::vector<std::string> err = splitLines(r.err);
        // Stops the test unless there is exactly one line, because err[0] is read in both branches
        // below.
        ASSERT_EQ(1u, err.size()) << r.err;
        if (!tc.message.empty()) {
            std::string expected = tc.message;
            const size_t pos = expected.find("{cfg}");
            // "Failed to launch JVM" has no placeholder, and replace() at npos would throw
            // std::out_of_range.
            if (pos != std::string::npos) {
                expected.replace(pos, 5, b.cfgPath);
            }
            EXPECT_EQ(expected, err[0]);
        } else {
            // The expansion that never settles is named, not run for ever.
            EXPECT_NE(std::string::npos, err[0].find("$APPDIR")) << err[0];
            // Checked in this branch alone, since the case with a failing runtime does reach the
            // runtime and records a call.
            EXPECT_TRUE(calls().empty());
        }
    }
}

// The launcher works from the physical location of its own file, not from the path or link it was
// started by. Every start that reaches the same file must therefore give the same directories, the
// same path option and the same argv[0].
TEST_F(LauncherE2E, EveryWayOfStartingFindsThePhysicalBundle) {
    // The options show the derived directories; the runtime receives them with the launcher path.
    const std::string cfg =
        std::string(kMainClassCfg) +
        "[JavaOptions]\njava-options=-Dbin=$BINDIR\njava-options=-Droot=$ROOTDIR\n";
    const Bundle b = makeBundle(tmp / "A", "Name", cfg);
    installStandin(b.runtimeDir, kFirstJliCandidate);
    // A helper bundle whose Contents/MacOS entry is a link climbing into Contents/Helpers: its
    // launcher really is Contents/Helpers/Help, so it reads Help.cfg of that bundle.
    Bundle h = makeBundle(tmp / "H", "Help", cfg);
    installStandin(h.runtimeDir, kFirstJliCandidate);
    const std::string link = h.root + "/Contents/MacOS/Lk";
    const std::string inMacOS = h.exe;
    // The moved launcher is still three levels below the bundle root, so Contents/app/Help.cfg
    // remains its config file. Later expectations use this path and not the link.
    h.exe = h.root + "/Contents/Helpers/Help";
    makeDirs(h.root + "/Contents/Helpers");
    ASSERT_EQ(0, std::rename(inMacOS.c_str(), h.exe.c_str()));
    // A relative target is resolved from the link's own directory, Contents/MacOS, and so leads to
    // Contents/Helpers/Help. A launcher that went by the name of the link would look for Lk.cfg,
    // which this test does not create.
    makeSymlink("../Helpers/Help", link);

    // Serves as a working directory outside both bundles. From here "../bin/rel" names the
    // relative link in bin.
    makeDirs(tmp / "other");
    makeSymlink(b.exe, tmp / "bin/abs");
    makeSymlink("../A/Name.app/Contents/MacOS/Name", tmp / "bin/rel");
    // Five relative links, each in a directory of its own, each climbing out of it.
    for (int i = 1; i <= 5; ++i) {
        // Link i lies in c<i>/d, so "../../" climbs back to the temporary directory. For i = 1 the
        // target is "../../c2/d/l2", and the fifth link ends at the launcher file itself.
        const std::string next = i < 5
                                     ? "c" + std::to_string(i + 1) + "/d/l" + std::to_string(i + 1)
                                     : "A/Name.app/Contents/MacOS/Name";
        makeSymlink("../../" + next, tmp / ("c" + std::to_string(i) + "/d/l" + std::to_string(i)));
    }
    makeSymlink(b.root + "/Contents/MacOS", tmp / "links/macos");
    makeSymlink("../A/Name.app/Contents", tmp / "links/contents");
    makeSymlink(b.root, tmp / "links/app");

    struct Case {
        const char* name;
        std::string exe;
        std::string cwd;
        const Bundle* bundle;  // the one whose launcher file the start reaches
    };
    // The case that climbs out again tells real resolution from editing the text. The link leads
    // into A/Name.app, so three ".." after MacOS arrive in A, where Name.app exists. Cancelling
    // names against ".." would give ../links/Name.app, which does not exist.
    const std::vector<Case> cases = {
        {"by its absolute path", b.exe, tmp / "other", &b},
        {"./Name from Contents/MacOS", "./Name", b.root + "/Contents/MacOS", &b},
        {"../MacOS/Name from Contents/app", "../MacOS/Name", b.appDir, &b},
        {"./Name from a linked Contents/MacOS", "./Name", tmp / "links/macos", &b},
        {"through an absolute link", tmp / "bin/abs", tmp / "other", &b},
        {"through a relative link, by absolute path", tmp / "bin/rel", tmp / "other", &b},
        {"through a relative link, by relative path", "../bin/rel", tmp / "other", &b},
        {"through a chain of five relative links", tmp / "c1/d/l1", tmp / "other", &b},
        {"through a link to Contents/MacOS", tmp / "links/macos/Name", tmp / "other", &b},
        {"through a link to Contents", tmp / "links/contents/MacOS/Name", tmp / "other", &b},
        {"through a link to the bundle", tmp / "links/app/Contents/MacOS/Name", tmp / "other", &b},
        {"through a link to the bundle, climbing out again",
         "../links/app/Contents/MacOS/../../../Name.app/Contents/MacOS/Name", tmp / "other", &b},
        {"through a link inside the bundle that climbs", link, tmp / "other", &h},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Launch opts;
        opts.args = {"x"};
        opts.cwd = tc.cwd;
        ProcessResult r = run(tc.exe, opts);
        EXPECT_EQ(0, r.exitCode);
        EXPECT_EQ("", r.err);
        std::vector<JliCall> c = calls();
        // Reports the failure and goes on to the next start, where an ASSERT would end the test.
        // Either way c[0] must not be read without a recorded call.
        if (c.size() != 1u) {
            ADD_FAILURE() << c.size() << " calls of the runtime";
            continue;
        }
        // Equal to realpath's answer: absolute, no link, no "." and no "..".
        const std::string exe = realPath(tc.bundle->exe);
        const std::string root = realPath(tc.bundle->root);
        // $BINDIR has to be the directory of the physical file. For the second bundle that is
        // Contents/Helpers, although the start went through Contents/MacOS.
        const std::vector<std::string> expected = {exe,
                                                   "-Dbin=" + exe.substr(0, exe.rfind('/')),
                                                   "-Droot=" + root,
                                                   "-Dvornalix.app-path=" + exe,
                                                   "a.Main",
                                                   "x"};
        EXPECT_EQ(expected, c[0].argv);
        EXPECT_EQ(realPath(tc.bundle->appDir), c[0].env.at("DYLD_LIBRARY_PATH"));
    }
}

// A complete bundle layout planted in a directory to start from, runtime included.
std::string plantBundle(const TempDir& tmp, const std::string& name) {
    const std::string planted = tmp / "planted";
    writeFile(planted + "/Contents/app/" + name + ".cfg", kMainClassCfg);
    // The library goes under the default runtime directory, under "rt" and at the top of the
    // planted directory. A lookup that wrongly started from the current directory could find one
    // of them and leave a record, which the callers check for.
    installStandin(planted + "/Contents/runtime");
    installStandin(planted + "/rt");
    installStandin(planted);
    return planted;
}

// Removes the file at its path when it goes.
struct RemovedFile {
    std::string path;
    // The result is ignored because the file may not exist, for instance when the test stops
    // before creating it.
    ~RemovedFile() { std::remove(path.c_str()); }
};

TEST_F(LauncherE2E, FewerThanThreeLevelsBelowTheRootTheBundleRootIsTheRoot) {
    // The launcher file two levels below "/" (fewer than three) and three levels below it.
    // Where "/" takes no new entry (any user but root; a Mac's read-only system volume), /tmp
    // stands in for the first level where it lies directly below "/".
    std::string parent = "/";
    if (access("/", W_OK) != 0) {
        parent = "/tmp";
        // Where /tmp is a link, as on a Mac, a file in it physically lies in /private/tmp. That is
        // three levels below "/" and no longer the case wanted here, so the test is skipped.
        if (realPath(parent) != parent || access(parent.c_str(), W_OK) != 0) {
            GTEST_SKIP() << "\"/\" is not writable and /tmp is no writable directory directly "
                            "below it: no launcher can be put fewer than three levels below \"/\"";
        }
    }
    // This directory lies directly below parent. With "/" a file in it is two levels down; with
    // "/tmp" it is already three, so the two-level file then has to sit in /tmp itself.
    const TempDir deeper(parent);
    // Needed for the /tmp case, whose file lies outside the temporary directory. It is declared
    // after deeper, so its destructor runs first.
    RemovedFile direct;
    std::string threeLevels;
    if (parent == "/") {
        direct.path = deeper / "VxPlanted";
        threeLevels = deeper / "a/VxPlanted";
    } else {
        std::string pattern = parent + "/VxPlanted.XXXXXX";
        // mkstemp writes the unique name into the string, which is why it gets a writable buffer.
        // It also creates the file, so a name already in use in the shared directory is not taken
        // over.
        const int fd = mkstemp(&pattern[0]);
        ASSERT_GE(fd, 0) << pattern;
        close(fd);
        direct.path = pattern;
        threeLevels = deeper / "VxPlanted";
    }
    for (const std::string& exe : {direct.path, threeLevels}) {
        SCOPED_TRACE(exe);
        // The config file is named after the executable, so the path expected in the message and
        // the planted bundle both use this name.
        const std::string name = exe.substr(exe.rfind('/') + 1);
        const std::string cfg = "/Contents/app/" + name + ".cfg";
        // A real file at this place would change the outcome, so the test stops if there is one.
        ASSERT_FALSE(fileExists(cfg));
        // Clears away the empty file that mkstemp left at the two-level path. For the other path
        // there is nothing to remove, and the result is ignored.
        std::remove(exe.c_str());
        copyFile(launcherPath(), exe, true);
        // Nothing planted in the current directory is read instead.
        Launch opts;
        opts.cwd = plantBundle(tmp, name);
        ProcessResult r = run(exe, opts);
        EXPECT_EQ(1, r.exitCode);
        EXPECT_EQ("Error opening \"" + cfg + "\" file: No such file or directory\n", r.err);
        EXPECT_FALSE(fileExists(runs.record())) << "the planted runtime was loaded";
    }
}

// The planted bundle has the same name as the real one and is the current directory, so a relative
// lookup would succeed and show up as a record.
TEST_F(LauncherE2E, NothingIsReadOrLoadedRelativeToTheCurrentDirectory) {
    const std::string planted = plantBundle(tmp, "Rel");
    // Relative after expansion, whatever the file says; a backslash does not start a path.
    int n = 0;
    // None of these starts with '/' once expanded; "$NOTAMACRO" is no macro and stays literal. The
    // empty value is refused too and not treated as an absent property, which would select the
    // default runtime.
    for (const char* const runtime : {"rt", "", "./rt", "\\rt", "$NOTAMACRO/rt"}) {
        SCOPED_TRACE(std::string("app.runtime=") + runtime);
        const Bundle b =
            makeStandinBundle(tmp / ("rel" + std::to_string(++n)), "Rel",
                              std::string(kMainClassCfg) + "app.runtime=" + runtime + "\n");
        Launch opts;
        opts.cwd = planted;
        ProcessResult r = run(b.exe, opts);
        EXPECT_EQ(1, r.exitCode);
        // The message quotes the value as the file gives it: "./rt" is not shortened to "rt".
        EXPECT_EQ(
            std::string("Java runtime directory \"") + runtime + "\" is not an absolute path\n",
            r.err);
        EXPECT_FALSE(fileExists(runs.record())) << "a runtime was loaded";
    }
}

// No .app directory is required: from usr/local/bin/tool the root is usr, and the name of the
// config file comes from the executable, tool.cfg.
TEST_F(LauncherE2E, OutsideAnyBundleTheRootIsThreeLevelsUp) {
    const std::string tool = tmp / "usr/local/bin/tool";
    copyFile(launcherPath(), tool, true);

    ProcessResult r = run(tool);
    EXPECT_EQ(1, r.exitCode);
    // The launcher reports physical paths, so comparing with tmp.path() as it stands needs a
    // temporary directory that is not reached through a link.
    EXPECT_EQ(
        std::vector<std::string>{"Error opening \"" + tmp.path() +
                                 "/usr/Contents/app/tool.cfg\" file: No such file or directory"},
        splitLines(r.err));

    // Given a config and a runtime where that root says, the same tool launches.
    writeFile(tmp / "usr/Contents/app/tool.cfg", kMainClassCfg);
    installStandin(tmp / "usr/Contents/runtime", kFirstJliCandidate);
    r = run(tool, Launch({"a"}));
    EXPECT_EQ(0, r.exitCode) << r.err;
    std::vector<JliCall> c = calls();
    ASSERT_EQ(1u, c.size());
    // The outer parentheses keep the preprocessor from splitting the braced list into separate
    // macro arguments at its commas.
    EXPECT_EQ((std::vector<std::string>{tool, "-Dvornalix.app-path=" + tool, "a.Main", "a"}),
              c[0].argv);
    EXPECT_EQ(tmp / "usr/Contents/app", c[0].env.at("DYLD_LIBRARY_PATH"));
}

// The comparison is exact, so another letter case, a leading blank, "1" and an empty value all
// leave the launcher silent.
TEST_F(LauncherE2E, TraceOnlyWithVornalixDebugExactlyTrue) {
    Bundle b = makeBundle(tmp.path(), "Trace", kMainClassCfg);
    installStandin(b.runtimeDir, kFirstJliCandidate);
    const std::string cfgLine = "Launcher config file path: \"" + b.cfgPath + "\"";
    const std::string runtimeLine =
        "Property \"app.runtime\" not found in \"Application\" section of launcher config file."
        " Using Java runtime from \"" +
        b.runtimeDir + "\" directory";

    for (const char* value : {"TRUE", "1", " true", ""}) {
        SCOPED_TRACE(std::string("VORNALIX_DEBUG=") + value);
        Launch opts;
        opts.env.push_back({"VORNALIX_DEBUG", value});
        ProcessResult r = run(b.exe, opts);
        EXPECT_EQ(0, r.exitCode);
        EXPECT_EQ("", r.err);
        EXPECT_EQ("", r.out);
    }

    Launch opts;
    opts.env.push_back({"VORNALIX_DEBUG", "true"});
    ProcessResult r = run(b.exe, opts);
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ("", r.out);
    std::vector<std::string> err = splitLines(r.err);
    // Trace lines start with a prefix that varies, so they are matched by their end. The ": " pins
    // down where the message begins.
    const int cfgAt = findLineEndingWith(err, ": " + cfgLine);
    const int runtimeAt = findLineEndingWith(err, ": " + runtimeLine);
    const int libAt =
        findLineEndingWith(err, "jli lib: [" + b.runtimeDir + "/" + kFirstJliCandidate + "]");
    ASSERT_GE(cfgAt, 0) << r.err;
    ASSERT_GE(runtimeAt, 0) << r.err;
    ASSERT_GE(libAt, 0) << r.err;
    // The order follows the launch: the config file is located, the runtime directory is derived
    // from it, and the library is then found in that directory.
    EXPECT_LT(cfgAt, runtimeAt);
    EXPECT_LT(runtimeAt, libAt);
    // A find result of 0 means that the line starts with this text.
    EXPECT_EQ(0u, err[cfgAt].find("[TRACE] AppLauncher.cpp:")) << err[cfgAt];
    EXPECT_EQ(0u, err[runtimeAt].find("[TRACE] AppLauncher.cpp:")) << err[runtimeAt];

    // A configured runtime is not announced.
    writeFile(b.cfgPath, std::string(kMainClassCfg) + "app.runtime=$ROOTDIR/Contents/runtime\n");
    // The configured directory is the default one written out, so the launch works as before and
    // just the notice has to disappear.
    r = run(b.exe, opts);
    EXPECT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("not found in \"Application\"")) << r.err;

    // A failure with tracing on still ends with the message itself.
    std::remove(b.cfgPath.c_str());
    r = run(b.exe, opts);
    EXPECT_EQ(1, r.exitCode);
    err = splitLines(r.err);
    ASSERT_GE(err.size(), 2u);
    const std::string message =
        "Error opening \"" + b.cfgPath + "\" file: No such file or directory";
    // Two things are expected: the bare message on a line of its own, and "[ERROR] " somewhere in
    // the output.
    EXPECT_TRUE(hasLine(r.err, message)) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("[ERROR] ")) << r.err;
}

// The runtime enters main again while the first entry is still inside it. Each later entry must
// launch with the stored description, so "first" and "entry" arrive every time and the configured
// "default" does not.
TEST_F(LauncherE2E, LaterEntryIntoMainRelaunchesTheFirstDescription) {
    Bundle b = makeBundle(tmp.path(), "Again",
                          std::string(kMainClassCfg) + "[ArgOptions]\narguments=default\n");
    installStandin(b.runtimeDir, kFirstJliCandidate);
    const std::vector<std::string> firstArgv = {b.exe, "-Dvornalix.app-path=" + b.exe, "a.Main",
                                                "first", "entry"};

    struct Case {
        const char* name;
        const char* result;
        int exitCode;
        int reentryResult;
        size_t errorLines;
    };
    // Two re-entries make three launches. When the runtime returns 3, each entry into main turns
    // that into 1 and prints its own line, which gives three error lines, two nested results of 1
    // and exit code 1.
    const std::vector<Case> cases = {
        {"the runtime succeeds", "0", 0, 0, 0},
        {"the runtime fails every time", "3", 1, 1, 3},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Launch opts;
        opts.env = {{"VX_STANDIN_REENTER", "2"}, {"VX_STANDIN_RESULT", tc.result}};
        opts.args = {"first", "entry"};
        ProcessResult r = run(b.exe, opts);
        EXPECT_EQ(tc.exitCode, r.exitCode);
        std::vector<JliCall> c = calls();
        ASSERT_EQ(3u, c.size());
        for (const JliCall& call : c) {
            EXPECT_EQ(firstArgv, call.argv);
            EXPECT_EQ(b.appDir, call.env.at("DYLD_LIBRARY_PATH"));
        }
        // Both nested results belong to the first call, since that is the one that entered main
        // again. The parentheses build two copies of the value, where braces would list two
        // different numbers.
        EXPECT_EQ(std::vector<int>(2, tc.reentryResult), c[0].reentryResults);
        std::vector<std::string> err = splitLines(r.err);
        EXPECT_EQ(tc.errorLines, err.size()) << r.err;
        for (const std::string& l : err) {
            EXPECT_EQ("Failed to launch JVM", l);
        }
    }

    // Nothing is read again: the config file is looked for once, the runtime is entered thrice.
    Launch opts;
    opts.env = {{"VX_STANDIN_REENTER", "2"}, {"VORNALIX_DEBUG", "true"}};
    ProcessResult r = run(b.exe, opts);
    EXPECT_EQ(0, r.exitCode);
    std::vector<std::string> err = splitLines(r.err);
    int cfgLines = 0;
    int libLines = 0;
    for (const std::string& l : err) {
        // The comparison adds 0 or 1. The config message follows a trace prefix and is searched
        // for anywhere in the line, while the library line has to start at position 0.
        cfgLines += l.find("Launcher config file path: ") != std::string::npos;
        libLines += l.find("jli lib: [") == 0;
    }
    EXPECT_EQ(1, cfgLines) << r.err;
    // Unlike the config file, the library line is traced for each launch: once for the first entry
    // and once for each of the two re-entries.
    EXPECT_EQ(3, libLines) << r.err;
}

}  // namespace
