// The bundle tool end to end: bundles made from real jars on each JDK of the machine, started
// where they were made and after a move; the front end; the tool as installed.
#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "ChildControl.h"
#include "JavaSupport.h"
#include "PlistCheck.h"
#include "TestSupport.h"
#include "TreeListing.h"
#include "ToolSupport.h"

using namespace testsupport;

namespace {

// --train-for of the programs that never exit. The tool counts it from the JVM being up: the
// seconds the program has to reach its main and do what the tests look for, a window opened on a
// loaded machine too.
const char* const kTrainFor = "6";

std::string javaDir() {
    return VX_TEST_JAVA_DIR;
}

// A jar of the program.
std::string jar(const std::string& name) {
    return javaDir() + "/" + name;
}

// The jar of one of the training tests' programs: FailingSuite, LineCounter, Forever, ShippedData.
std::string trainJar(const std::string& program) {
    return std::string(VX_TRAIN_JAVA_DIR) + "/" + program + ".jar";
}

bool isSymlink(const std::string& path, std::string* target = nullptr) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return false;
    }
    if (target) {
        char buf[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
        target->assign(buf, n > 0 ? static_cast<size_t>(n) : 0);
    }
    return true;
}

// Names in a directory, without "." and "..".
std::vector<std::string> listDir(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") {
                names.push_back(n);
            }
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The bundles' environment: no runtime options from outside, no tracing.
ProcessOptions quietEnv() {
    ProcessOptions opts = quietJavaProcess(280);
    opts.unsetEnv.push_back("JAVA_HOME");
    return opts;
}

// Every JDK with jlink the build found.
std::vector<std::string> jdks() {
    return javaHomes({"bin/jlink", "bin/java"});
}

// What the tool says of signing: it signs wherever the system has codesign.
std::string signingLine() {
    const bool codesign = runProcess("/bin/sh", {"-c", "command -v codesign"}).exitCode == 0;
    return codesign ? "vornalix-bundle: signed as -\n"
                    : "vornalix-bundle: not signed: codesign is not on this system\n";
}

// What the result line says a bundle made for this machine runs on: " for Linux x86_64 (this
// machine)", or on a Mac also whether it is signed.
std::string runsHere() {
    const std::string os = runProcess("/bin/sh", {"-c", "uname -s"}).out;
    std::string arch = runProcess("/bin/sh", {"-c", "uname -m"}).out;
    arch = arch.substr(0, arch.find('\n'));
    if (arch == "aarch64") {
        arch = "arm64";
    }
    if (os == "Darwin\n") {
        const bool codesign = runProcess("/bin/sh", {"-c", "command -v codesign"}).exitCode == 0;
        return " for macOS " + arch + " (this machine, " +
               (codesign ? "signed as -" : "not signed") + ")";
    }
    return " for Linux " + arch + " (this machine)";
}

std::string lastLine(const std::string& text) {
    const std::vector<std::string> lines = splitLines(text);
    return lines.empty() ? std::string() : lines.back();
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Waits, within `seconds`, for the tool run `pid` to have its training run under way: a workspace
// in `parent` whose training log has the program's first line. False when the tool exits first
// (`exited` then set, its wait status in `status`) or the wait outlasts `seconds`.
bool awaitTraining(pid_t pid, int& status, bool& exited, const std::string& parent, int seconds) {
    bool training = false;
    waitFor(
        [&] {
            exited = waitpid(pid, &status, WNOHANG) == pid;
            for (const std::string& work : exited ? std::vector<std::string>{} : listDir(parent)) {
                training =
                    training ||
                    contains(readFile(parent + "/" + work + "/scratch/train.log"), "test-app");
            }
            return exited || training;
        },
        seconds);
    return training;
}

// The service modules that the tool's help says a runtime gets without --modules, from its lines
// "  NAME (SIZE MB)  WHAT IT GIVES": the tool's own list.
std::vector<std::string> helpServiceModules() {
    ToolRun run;
    run.args = {"--help"};
    const ProcessResult help = runTool(run);
    EXPECT_EQ(0, help.exitCode) << help.err;
    std::vector<std::string> modules;
    const std::regex entry("  ([a-z][a-z0-9.]*) \\([0-9.-]+ MB\\) .*");
    for (const std::string& line : splitLines(help.out)) {
        std::smatch m;
        if (std::regex_match(line, m, entry)) {
            modules.push_back(m[1]);
        }
    }
    return modules;
}

// Every process of the system, by its arguments.
std::string processes() {
    return runProcess("/bin/ps", {"-eo", "args"}).out;
}

// Whether a process runs with a path below `dir` among its arguments.
bool runningBelow(const std::string& dir) {
    return contains(processes(), dir + "/");
}

// Name.app below a parent directory, with the paths the tests look at.
struct Made {
    std::string root, exe, appDir, cfg, home;

    Made(const std::string& parent, const std::string& name)
        : root(parent + "/" + name + ".app"),
          exe(root + "/Contents/MacOS/" + name),
          appDir(root + "/Contents/app"),
          cfg(appDir + "/" + name + ".cfg"),
          home(root + "/Contents/runtime/Contents/Home") {}
};

// The modules a runtime has, from its release file: " java.base java.desktop ".
std::string runtimeModules(const std::string& home) {
    const std::string modules = releaseValue(home, "MODULES");
    return modules.empty() ? modules : " " + modules + " ";
}

// A line inserted into the configuration right after its [JavaOptions] header.
void addJavaOption(const std::string& cfg, const std::string& option) {
    std::string text = readFile(cfg);
    const std::string header = "[JavaOptions]\n";
    const size_t pos = text.find(header);
    ASSERT_NE(std::string::npos, pos) << text;
    text.insert(pos + header.size(), "java-options=" + option + "\n");
    writeFile(cfg, text);
}

// The class-data archives in a Java home's lib/server.
std::vector<std::string> archivesOf(const std::string& home) {
    std::vector<std::string> archives;
    for (const std::string& f : listDir(home + "/lib/server")) {
        if (f.size() > 4 && f.compare(f.size() - 4, 4, ".jsa") == 0) {
            archives.push_back(f);
        }
    }
    return archives;
}

// The tool's runs on one JDK and what they make: the fixture of the tests that make bundles.
class ToolRuns : public ::testing::Test {
protected:
    // The JDK of the test.
    virtual const std::string& jdk() const = 0;

    void SetUp() override {
        if (jdk() == kNoJavaHome) {
            GTEST_SKIP() << "No JDK with jlink in " << kJdkList;
        }
        if (javaDir().empty() || toolPath().empty()) {
            GTEST_SKIP() << "No javac was found when the tests were configured";
        }
        feature = javaFeatureVersion(jdk());
        if (feature < 17) {
            GTEST_SKIP() << "The test program is compiled for Java 17; " << jdk()
                         << " is older or has no release file";
        }
        scratch = tmp / "scratch";
        makeDirs(scratch);
    }

    // The tool on this test's JDK with the built launcher, its temporary files in scratch, run by
    // `via` when given, with further variables and the stand-in commands in `standins` first on
    // PATH. It runs in scratch, which must stay empty: the training runs have a working
    // directory of their own.
    ProcessResult tool(const std::vector<std::string>& args, const std::string& via = "",
                       const std::vector<std::pair<std::string, std::string> >& env = {},
                       const std::string& standins = "") {
        ToolRun run;
        run.args = {"--launcher", launcherPath(), "--jdk", jdk()};
        run.args.insert(run.args.end(), args.begin(), args.end());
        run.tmpDir = scratch;
        run.cwd = scratch;
        run.via = via;
        run.env = env;
        run.standins = standins;
        return runTool(run);
    }

    // A run refused in one line, `line`, with exit status 1; nothing made.
    void expectRefused(std::vector<std::string> args, const std::string& line) {
        args.push_back(tmp / "made/by/tool/App.app");
        const ProcessResult r = tool(args);
        EXPECT_EQ(1, r.exitCode);
        EXPECT_EQ(line + "\n", r.err);
        EXPECT_FALSE(fileExists(tmp / "made")) << listDir(tmp / "made/by/tool").size();
    }

    // A made bundle: exit 0, no error output, the one line about signing, nothing left behind.
    void expectMade(const ProcessResult& r, const Made& m) {
        EXPECT_EQ(0, r.exitCode) << r.out << r.err;
        EXPECT_EQ("", r.err);
        EXPECT_EQ("vornalix-bundle: made " + m.root + runsHere(), lastLine(r.out));
        EXPECT_TRUE(contains(r.out, signingLine())) << r.out;
        const std::string parent = m.root.substr(0, m.root.rfind('/'));
        EXPECT_EQ(std::vector<std::string>{m.root.substr(parent.size() + 1)}, listDir(parent));
        EXPECT_EQ(std::vector<std::string>{}, listDir(scratch));
        // The configuration holds macros, never where the bundle was made.
        EXPECT_FALSE(contains(readFile(m.cfg), tmp.path())) << readFile(m.cfg);
    }

    // The tool's verdict on the archive of a training run of the bundle m, by what this JDK
    // makes: Java 25's AOT cache is accepted after a move, its line ending with `exited`; an
    // older JDK's class-data archive records the jars' paths, and the JVM may refuse it after a
    // move (Java 17 does, unless its paths hold a space): kept or dropped, each told by its own
    // line. The bundle has the archive and its configuration names it exactly when it was kept,
    // which this returns.
    bool expectVerdict(const ProcessResult& r, const Made& m, const std::string& exited) {
        const std::string name = m.exe.substr(m.exe.rfind('/') + 1);
        const bool aot = feature >= 25;
        const std::string archive = name + (aot ? ".aot" : ".jsa");
        const std::string what = aot ? "AOT cache" : "class-data archive";
        const bool kept = contains(r.out, "vornalix-bundle: trained: " + what + " Contents/app/" +
                                              archive + ", accepted after a move" + exited + "\n");
        const bool dropped =
            contains(r.out, "vornalix-bundle: dropped the " + what + ": the runtime (Java " +
                                std::to_string(feature) + ".") &&
            contains(r.out, ") refuses it once the bundle moves: ");
        if (feature >= 25) {
            EXPECT_TRUE(kept) << r.out;
        } else {
            EXPECT_NE(kept, dropped) << r.out;
        }
        EXPECT_EQ(kept, fileExists(m.appDir + "/" + archive));
        EXPECT_EQ(kept, contains(readFile(m.cfg), "-XX:")) << readFile(m.cfg);
        return kept;
    }

    ProcessResult start(const std::string& exe, const std::vector<std::string>& args = {}) {
        ProcessResult r = runProcess(exe, args, quietEnv());
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(0, r.signal);
        return r;
    }

    // A start with nothing on standard error but the program's own line.
    JavaOutput expectClean(const ProcessResult& r) {
        EXPECT_EQ(0, r.exitCode) << r.err;
        EXPECT_EQ(kAppStderr, r.err);
        const JavaOutput o(r.out);
        EXPECT_EQ("hello from lib", o.value("greeting")) << r.out;
        return o;
    }

    // The bundle renamed into another directory: nothing stays where it was made.
    Made move(const Made& m, const std::string& name) {
        const std::string dir = tmp / ("moved-" + name);
        makeDirs(dir);
        const std::string base = m.root.substr(m.root.rfind('/') + 1);
        const std::string to = dir + "/" + base;
        EXPECT_EQ(0, std::rename(m.root.c_str(), to.c_str()));
        return Made(dir, base.substr(0, base.size() - 4));
    }

    // A start from a file on standard input; one that does not end by itself is ended once its
    // standard output holds `last`.
    ProcessResult startWithInput(const std::string& exe, const std::string& input,
                                 const std::string& last = "") {
        ProcessOptions opts = quietEnv();
        if (!last.empty()) {
            opts.endWhen = [last](const std::string& out) { return contains(out, last); };
        }
        return runProcess("/bin/sh", {"-c", "exec \"$0\" < \"$1\"", exe, input}, opts);
    }

    TempDir tmp;
    std::string scratch;
    int feature = 0;
};

// A test on each JDK.
class ToolE2E : public ToolRuns, public ::testing::WithParamInterface<std::string> {
protected:
    const std::string& jdk() const override { return GetParam(); }
};

// A row of a table on one JDK: each such pair is a test of its own.
struct JdkRow {
    std::string jdk;
    size_t row;
    std::string name;  // the test's: the JDK's, then the row's
};

void PrintTo(const JdkRow& r, std::ostream* os) {
    *os << r.jdk << ", row " << r.row;
}

std::string jdkRowName(const ::testing::TestParamInfo<JdkRow>& info) {
    return info.param.name;
}

// The rows on each JDK whose feature version applies(feature, row) takes.
template <class Row, class Applies>
std::vector<JdkRow> jdkRows(const std::vector<Row>& rows, Applies applies) {
    std::vector<JdkRow> pairs;
    for (const std::string& home : jdks()) {
        const int feature = home == kNoJavaHome ? 0 : javaFeatureVersion(home);
        for (size_t i = 0; i < rows.size(); ++i) {
            if (applies(feature, rows[i])) {
                const std::string jdkName =
                    javaHomeName(::testing::TestParamInfo<std::string>(home, 0));
                pairs.push_back({home, i, jdkName + "_" + testName(rows[i].name)});
            }
        }
    }
    return pairs;
}

// Every row on every JDK.
template <class Row>
std::vector<JdkRow> jdkRows(const std::vector<Row>& rows) {
    return jdkRows(rows, [](int, const Row&) { return true; });
}

// The rows' test for the JDKs of Java `least` and later.
auto fromJava(int least) {
    return [least](int feature, const auto&) { return feature >= least; };
}

// The JDKs that train: Java 25 and later.
std::vector<std::string> trainingJdks() {
    std::vector<std::string> homes;
    for (const std::string& home : jdks()) {
        if (home != kNoJavaHome && javaFeatureVersion(home) >= 25) {
            homes.push_back(home);
        }
    }
    return homes;
}

// A test of one row of a table on one JDK.
class ToolE2ERow : public ToolRuns, public ::testing::WithParamInterface<JdkRow> {
protected:
    const std::string& jdk() const override { return GetParam().jdk; }
    size_t row() const { return GetParam().row; }
};

// A class path application with options and arguments that hold spaces, '=' and the macros,
// a name that needs XML escapes; the tool run by bash, as macOS's /bin/sh is.
TEST_P(ToolE2E, ClassPathApplication) {
    const Made m(tmp / "out", "Tool & <Co>");
    // A jar given as a link: the bundle gets the jar itself.
    const std::string libLink = tmp / "links/lib.jar";
    makeSymlink(jar("lib.jar"), libLink);
    const ProcessResult r = tool({"--jar",
                                  jar("app.jar"),
                                  "--jar",
                                  libLink,
                                  "--main",
                                  "vx.app.Main",
                                  "--jvm-option",
                                  "-Dapp.opt=two words $APPDIR",
                                  "--jvm-option=-Dapp.eq=a=b",
                                  "--arg",
                                  "one",
                                  "--arg",
                                  "two words",
                                  "--arg",
                                  "$APPDIR/x",
                                  "--arg",
                                  "",
                                  "--app-version",
                                  "2.5.1",
                                  m.root},
                                 fileExists("/bin/bash") ? "/bin/bash" : "",
                                 // Options of the packager's shell reach no JVM the tool starts.
                                 {{"JAVA_TOOL_OPTIONS", "-XX:-UseCompressedOops"},
                                  {"JDK_JAVA_OPTIONS", "-Dapp.opt=leaked"},
                                  {"_JAVA_OPTIONS", "-XX:+UseCompactObjectHeaders"},
                                  {"VORNALIX_DEBUG", "true"}});
    expectMade(r, m);

    EXPECT_EQ(
        "[Application]\n"
        "app.version=2.5.1\n"
        "app.classpath=$APPDIR/app.jar\n"
        "app.classpath=$APPDIR/lib.jar\n"
        "app.mainclass=vx.app.Main\n"
        "\n"
        "[JavaOptions]\n"
        "java-options=-Dapp.opt=two words $APPDIR\n"
        "java-options=-Dapp.eq=a=b\n"
        "\n"
        "[ArgOptions]\n"
        "arguments=one\n"
        "arguments=two words\n"
        "arguments=$APPDIR/x\n"
        "arguments=\n",
        readFile(m.cfg));

    const std::string plistText = readFile(m.root + "/Contents/Info.plist");
    const plistcheck::Plist plist = plistcheck::readPlist(plistText);
    ASSERT_TRUE(plist.ok) << plist.error << "\n" << plistText;
    const std::map<std::string, std::string> keys = {
        {"CFBundleDevelopmentRegion", "en"},     {"CFBundleExecutable", "Tool & <Co>"},
        {"CFBundleIdentifier", "Tool-Co"},       {"CFBundleInfoDictionaryVersion", "6.0"},
        {"CFBundleName", "Tool & <Co>"},         {"CFBundlePackageType", "APPL"},
        {"CFBundleShortVersionString", "2.5.1"}, {"CFBundleVersion", "2.5.1"},
        {"NSHighResolutionCapable", "true"},
    };
    // A bundle for Linux claims no macOS version.
    std::map<std::string, std::string> entries = plist.entries;
    if (contains(runsHere(), " for macOS ")) {
        EXPECT_EQ(VX_MACOS_MIN_VERSION, entries["LSMinimumSystemVersion"]);
        entries.erase("LSMinimumSystemVersion");
    }
    EXPECT_EQ(keys, entries);
    EXPECT_TRUE(
        contains(r.out,
                 "vornalix-bundle: CFBundleIdentifier Tool-Co is the bare name, which other "
                 "applications may have too: give --id with your reverse domain name "
                 "(com.example.Tool-Co)\n"))
        << r.out;
    EXPECT_TRUE(contains(plistText, "<string>Tool &amp; &lt;Co&gt;</string>")) << plistText;

    const std::string runtimePlistText = readFile(m.root + "/Contents/runtime/Contents/Info.plist");
    const plistcheck::Plist runtimePlist = plistcheck::readPlist(runtimePlistText);
    ASSERT_TRUE(runtimePlist.ok) << runtimePlist.error << "\n" << runtimePlistText;
    EXPECT_EQ("BNDL", runtimePlist.entries.at("CFBundlePackageType"));
    EXPECT_EQ("Tool-Co.runtime", runtimePlist.entries.at("CFBundleIdentifier"));

    // The runtime: jlink's, with the base class-data archive of the default heap layout only,
    // and its launcher library.
    EXPECT_EQ(std::vector<std::string>{"classes.jsa"}, archivesOf(m.home));
    // With the service modules no analysis finds: those the help promises.
    const std::vector<std::string> services = helpServiceModules();
    EXPECT_FALSE(services.empty());
    for (const std::string& module : services) {
        EXPECT_TRUE(contains(runtimeModules(m.home), " " + module + " "))
            << module << runtimeModules(m.home);
    }
    EXPECT_FALSE(fileExists(m.home + "/include"));
    EXPECT_FALSE(fileExists(m.home + "/man"));
    // The launcher's name for the runtime's library is the runtime's own, or a link beside it.
    const std::string own = kRuntimeLauncherLibrary;
    std::string jli;
    if (own == kLauncherLibrary) {
        EXPECT_TRUE(fileExists(m.home + "/" + own));
        EXPECT_FALSE(isSymlink(m.home + "/" + own));
    } else {
        EXPECT_TRUE(isSymlink(m.home + "/" + kLauncherLibrary, &jli));
        EXPECT_EQ(own.substr(own.rfind('/') + 1), jli);
    }
    EXPECT_EQ(0, access(m.exe.c_str(), X_OK));
    EXPECT_FALSE(isSymlink(m.appDir + "/lib.jar"));

    // Configured arguments and options have their macros expanded by the launcher; the base
    // archive serves the runtime's own classes.
    addJavaOption(m.cfg, "-Xlog:class+load=info");
    ProcessResult run = start(m.exe);
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ(kAppStderr, run.err);
    EXPECT_TRUE(contains(run.out, "java.lang.Object source: shared objects file")) << run.out;
    const JavaOutput o(run.out);
    EXPECT_EQ((std::vector<std::string>{"one", "two words", m.appDir + "/x", ""}), o.args());
    EXPECT_EQ("two words " + m.appDir, o.value("opt"));
    EXPECT_EQ("hello from lib", o.value("greeting"));
    EXPECT_EQ(realPath(m.home), realPath(o.value("java.home")));

    const Made moved = move(m, "x");
    const JavaOutput mo = expectClean(start(moved.exe, {"given"}));
    EXPECT_EQ(std::vector<std::string>{"given"}, mo.args());
    EXPECT_EQ("two words " + moved.appDir, mo.value("opt"));
    EXPECT_EQ(realPath(moved.home), realPath(mo.value("java.home")));
}

// A main jar that names its class in its manifest, with its library jar and a splash screen: both
// jars on the class path; a main module. Each is made over a bundle already there.
struct EntryPoint {
    const char* name;
    std::vector<std::string> args;
    std::string cfgLines;                 // how the configuration names what to start
    std::vector<std::string> copied;      // files the bundle holds below Contents/app
    std::string module;                   // the program's module
    std::vector<std::string> runtimeHas;  // modules the runtime must have
};

std::vector<EntryPoint> entryPoints(const std::string& splash) {
    return {
        {"MainJar",
         {"--jar", jar("main.jar"), "--jar", jar("lib.jar"), "--splash", splash, "--add-modules",
          "jdk.httpserver"},
         "app.classpath=$APPDIR/main.jar\napp.classpath=$APPDIR/lib.jar\n"
         "app.splash=$APPDIR/splash.gif\napp.mainclass=vx.app.Main\n",
         {"main.jar", "lib.jar", "splash.gif"},
         "null",
         {"java.desktop", "jdk.httpserver"}},
        {"MainModule",
         {"--module-jar", jar("mods/vx.app.jar"), "--main-module", "vx.app/vx.app.Main"},
         "app.modulepath=$APPDIR/mods\napp.mainmodule=vx.app/vx.app.Main\n",
         {"mods/vx.app.jar"},
         "vx.app",
         {"java.sql"}},
    };
}

class MainJarAndMainModule : public ToolE2ERow {};

TEST_P(MainJarAndMainModule, Row) {
    const std::string splash = tmp / "in/splash.gif";
    writeFile(splash, std::string("GIF89a\1\0\1\0\0\0\0;", 14));
    const EntryPoint tc = entryPoints(splash).at(row());
    const Made m(tmp / tc.name, tc.name);
    writeFile(m.root + "/old", "an earlier bundle");
    writeFile(m.root + "/Contents/Info.plist",
              std::string("<plist><dict><key>CFBundlePackageType</key><string>APPL</string>"
                          "<key>CFBundleExecutable</key><string>") +
                  tc.name + "</string></dict></plist>");
    writeFile(m.exe, "the earlier launcher");
    chmod(m.exe.c_str(), 0755);
    // What a killed run to the same OUT left, removed by this one.
    writeFile(tmp / (std::string(tc.name) + "/." + tc.name + ".app.tmp.999999999/x"), "");
    std::vector<std::string> args = tc.args;
    args.insert(args.end(), {"--arg", "a b", "--force", m.root});
    expectMade(tool(args), m);
    EXPECT_FALSE(fileExists(m.root + "/old"));
    EXPECT_TRUE(contains(readFile(m.cfg), tc.cfgLines)) << readFile(m.cfg);
    for (const std::string& file : tc.copied) {
        EXPECT_TRUE(fileExists(m.appDir + "/" + file)) << file;
    }
    for (const std::string& module : tc.runtimeHas) {
        EXPECT_TRUE(contains(runtimeModules(m.home), " " + module + " "))
            << module << runtimeModules(m.home);
    }

    const JavaOutput o = expectClean(start(m.exe));
    EXPECT_EQ(std::vector<std::string>{"a b"}, o.args());
    EXPECT_EQ(tc.module, o.value("module"));
}

INSTANTIATE_TEST_SUITE_P(Jdks, MainJarAndMainModule, ::testing::ValuesIn(jdkRows(entryPoints(""))),
                         jdkRowName);

// A runtime jlink made is kept in the user's cache: an unchanged rebuild copies it, the same
// bytes, and --no-cache links it again without taking or keeping any.
TEST_P(ToolE2E, RebuildTakesTheRuntimeFromTheCache) {
    const std::string cache = tmp / "user-cache";
    const std::vector<std::pair<std::string, std::string> > env = {{"XDG_CACHE_HOME", cache}};
    std::vector<std::map<std::string, std::string> > runtimes;
    for (const char* name : {"First", "Again", "Afresh"}) {
        const Made m(tmp / name, name);
        std::vector<std::string> args = {"--jar",        jar("app.jar"), "--jar",
                                         jar("lib.jar"), "--main",       "vx.app.Main",
                                         "--modules",    "java.base",    m.root};
        if (std::string(name) == "Afresh") {
            args.insert(args.begin(), "--no-cache");
        }
        const ProcessResult r = tool(args, "", env);
        expectMade(r, m);
        EXPECT_EQ(std::string(name) == "Again", contains(r.out, ", kept from an earlier run\n"))
            << name << "\n"
            << r.out;
        runtimes.push_back(treeListing(m.home));
        EXPECT_EQ(0, start(m.exe).exitCode) << name;
    }
    EXPECT_EQ(runtimes[0], runtimes[1]);
    EXPECT_EQ(runtimes[0].size(), runtimes[2].size());
    EXPECT_EQ(1u, treeListing(cache + "/vornalix-bundle/runtimes", Detail::kContent).size() -
                      runtimes[0].size())
        << "one runtime kept, and nothing else";
}

// A cache inside something the run was given is no place the tool writes, through a link too:
// the bundle is made without it, and one line says why.
TEST_P(ToolE2E, CacheInsideAnInputIsNotUsed) {
    const std::string content = tmp / "content";
    makeDirs(content);
    ASSERT_EQ(0, symlink(content.c_str(), (tmp / "to-content").c_str()));
    const std::string bases[] = {content + "/cache", tmp / "to-content/cache"};
    for (const std::string& base : bases) {
        const Made m(tmp / (&base == bases ? "direct" : "linked"), "App");
        const ProcessResult r =
            tool({"--jar", jar("app.jar"), "--jar", jar("lib.jar"), "--main", "vx.app.Main",
                  "--modules", "java.base", "--app-content", content, m.root},
                 "", {{"XDG_CACHE_HOME", base}});
        expectMade(r, m);
        EXPECT_TRUE(std::regex_search(
            r.out, std::regex("vornalix-bundle: the runtime cache [^\n]*: it lies inside --app-content "
                              "[^\n]*; the runtime is made without the cache\n")))
            << base << "\n"
            << r.out;
        EXPECT_EQ(1u, treeListing(content).size()) << base << ": nothing written there";
    }
}

// The AOT cache a training run makes is kept once the runtime takes it after a move, and the
// program's own classes come from it there. (Java 17's class-data archive records where the jars
// were: such a runtime is refused before anything is made, a row of TrainingThatFailsItsJob.)
TEST_P(ToolE2E, TrainedBundleAfterAMove) {
    if (feature < 25) {
        GTEST_SKIP() << "Java " << feature << " cannot train: refused in TrainingThatFailsItsJob";
    }
    const Made m(tmp / "out", "Train");
    const ProcessResult r =
        tool({"--jar", jar("app.jar"), "--jar", jar("lib.jar"), "--main", "vx.app.Main",
              "--modules", "java.base", "--jvm-option", "-Dapp.opt=trained", "--train-arg",
              "VM warning: training-only", "--train", m.root});
    expectMade(r, m);

    const std::string cfg = readFile(m.cfg);
    EXPECT_FALSE(contains(cfg, "training-only")) << cfg;
    EXPECT_TRUE(expectVerdict(r, m, ""));
    EXPECT_TRUE(contains(cfg,
                         "java-options=-Dapp.opt=trained\n"
                         "java-options=-XX:+UseCompressedOops\n"
                         "java-options=-XX:AOTCache=$APPDIR/Train.aot\n"))
        << cfg;

    // Its modules are not compressed: they would deflate poorly in its zip. No base archive
    // either: a start that names the cache never maps one.
    EXPECT_TRUE(contains(r.out, ", modules not compressed\n")) << r.out;
    EXPECT_EQ(std::vector<std::string>{}, archivesOf(m.home));
    const ProcessResult listed =
        runProcess(GetParam() + "/bin/jimage",
                   {"list", "--verbose", m.root + "/Contents/runtime/Contents/Home/lib/modules"});
    ASSERT_EQ(0, listed.exitCode) << listed.err;
    bool compressed = false;
    for (const std::string& line : splitLines(listed.out)) {
        std::istringstream fields(line);
        std::string offset, size, stored, entry;
        if (fields >> offset >> size >> stored >> entry && entry == "java/lang/Object.class") {
            compressed = stored != "0" && std::stol(stored) < std::stol(size);
        }
    }
    EXPECT_FALSE(compressed) << listed.out.substr(0, 2000);

    const Made moved = move(m, "train");
    const JavaOutput o = expectClean(start(moved.exe));
    EXPECT_EQ("trained", o.value("opt"));
    // The program's own classes come from the archive.
    addJavaOption(moved.cfg, "-Xlog:class+load=info");
    const ProcessResult logged = start(moved.exe);
    EXPECT_EQ(0, logged.exitCode) << logged.err;
    EXPECT_TRUE(contains(logged.out, "vx.app.Main source: shared objects file")) << logged.out;
    // On a machine with more than 128 GB the default heap is too large for compressed object
    // pointers, which the cache was made with: the configuration keeps them, and the cache.
    addJavaOption(moved.cfg, "-XX:MaxRAM=256g");
    addJavaOption(moved.cfg, "-XX:AOTMode=on");
    const ProcessResult large = start(moved.exe);
    EXPECT_EQ(0, large.exitCode) << large.err;
    EXPECT_FALSE(contains(large.err, "AOT cache")) << large.err;
}

// Beside the default layout's base archive, the runtime has the archive of the one heap layout
// the configured Java options select, and a start with those options maps it.
struct HeapLayout {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> archives;
    int minFeature;
};

std::vector<HeapLayout> heapLayouts() {
    return {
        {"no compressed oops",
         {"-XX:-UseCompressedOops"},
         {"classes.jsa", "classes_nocoops.jsa"},
         17},
        {"a heap too large for them", {"-Xmx40g"}, {"classes.jsa", "classes_nocoops.jsa"}, 17},
        {"compact object headers",
         {"-XX:+UseCompactObjectHeaders"},
         {"classes.jsa", "classes_coh.jsa"},
         25},
    };
}

class BaseArchiveOfTheSelectedLayout : public ToolE2ERow {};

TEST_P(BaseArchiveOfTheSelectedLayout, Row) {
    const HeapLayout tc = heapLayouts().at(row());
    const Made m(tmp / tc.name, "Layout");
    std::vector<std::string> args = {"--jar",  jar("app.jar"), "--jar",     jar("lib.jar"),
                                     "--main", "vx.app.Main",  "--modules", "java.base"};
    for (const std::string& o : tc.options) {
        args.insert(args.end(), {"--jvm-option", o});
    }
    args.push_back(m.root);
    expectMade(tool(args), m);
    EXPECT_EQ(tc.archives, archivesOf(m.home));
    addJavaOption(m.cfg, "-Xshare:on");
    expectClean(start(m.exe));
}

INSTANTIATE_TEST_SUITE_P(Jdks, BaseArchiveOfTheSelectedLayout,
                         ::testing::ValuesIn(jdkRows(heapLayouts(),
                                                     [](int feature, const HeapLayout& layout) {
                                                         return feature >= layout.minFeature;
                                                     })),
                         jdkRowName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BaseArchiveOfTheSelectedLayout);

// Training judges the archive, not the application: a program that exits with a status of its
// own is trained (and the status reported); a run that writes no archive or outlasts its bound,
// or standard input that does not end in time or size, ends the tool with an error and leaves
// nothing. Rows of Java 25 and later: an older runtime is refused before it trains, a row of
// TrainingThatFailsItsJob.
struct Judgement {
    const char* name;
    std::vector<std::string> args;
    // Made: how the tool's "trained:" line ends. Else: the start of its one error line.
    std::string line;
    bool made;
};

// The rows, one naming a pipe that no one writes.
std::vector<Judgement> judgements(const std::string& fifo) {
    const std::string archive = "AOT cache at Contents/app/App.aot";
    return {
        {"exits with a status of its own, named by --train-exit",
         {"--arg", "--exit", "--arg", "3", "--train-exit", "3"},
         ", the application exited with 3",
         true},
        {"training arguments replace the defaults",
         {"--arg", "--exit", "--arg", "0", "--train-arg", "--exit", "--train-arg", "4",
          "--train-exit", "1", "--train-exit", "4"},
         ", the application exited with 4",
         true},
        {"writes a file into its working directory",
         {"--train-arg", "--write", "--train-arg", "written.txt"},
         "",
         true},
        {"ends as a JVM that is sent SIGTERM does",
         {"--train-arg", "--exit", "--train-arg", "143"},
         "vornalix-bundle: the training run ended with exit status 143, as a JVM ends when it "
         "is sent SIGTERM; its last line on standard error: test-app: running",
         false},
        {"writes no archive",
         {"--jvm-option", "-Xshare:off"},
         "vornalix-bundle: the training run (exit status 1) made no " + archive +
             ": Error occurred during initialization of VM: ",
         false},
        {"outlasts",
         {"--arg", "--sleep", "--arg", "100", "--train-timeout", "2"},
         "vornalix-bundle: the training run took longer than 2 seconds (--train-timeout)",
         false},
        {"standard input without an end",
         {"--train-stdin", "/dev/zero"},
         "vornalix-bundle: --train-stdin /dev/zero: more than 256 MB, the most the training runs "
         "are given",
         false},
        {"a pipe that no one writes",
         {"--train-stdin", fifo, "--train-timeout", "2"},
         "vornalix-bundle: --train-stdin " + fifo +
             ": not read to its end within 2 seconds (--train-timeout)",
         false},
    };
}

class TrainingJudgesTheArchive : public ToolE2ERow {};

TEST_P(TrainingJudgesTheArchive, Row) {
    const std::string fifo = tmp / "in/fifo";
    makeDirs(tmp / "in");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const Judgement tc = judgements(fifo).at(row());
    const std::string parent = tmp / tc.name;
    makeDirs(parent);
    std::vector<std::string> args = {"--jar",     jar("main.jar"), "--jar",  jar("lib.jar"),
                                     "--modules", "java.base",     "--train"};
    args.insert(args.end(), tc.args.begin(), tc.args.end());
    const Made m(parent, "App");
    args.push_back(m.root);
    const ProcessResult r = tool(args);
    if (tc.made) {
        expectMade(r, m);
        // The bundle holds the archive when it was kept, and nothing the runs wrote.
        std::vector<std::string> files = {"App.cfg", "lib.jar", "main.jar"};
        if (expectVerdict(r, m, tc.line)) {
            files.push_back(feature >= 25 ? "App.aot" : "App.jsa");
        }
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, listDir(m.appDir));
        return;
    }
    EXPECT_EQ(1, r.exitCode) << r.out << r.err;
    EXPECT_EQ(0u, lastLine(r.err).rfind(tc.line, 0)) << r.err;
    EXPECT_EQ(1u, splitLines(r.err).size()) << r.err;
    EXPECT_EQ(std::vector<std::string>{}, listDir(parent));
    EXPECT_EQ(std::vector<std::string>{}, listDir(scratch));
}

INSTANTIATE_TEST_SUITE_P(Jdks, TrainingJudgesTheArchive,
                         ::testing::ValuesIn(jdkRows(judgements(""), fromJava(25))), jdkRowName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TrainingJudgesTheArchive);

// A training that cannot have done its job fails the build in one line, with why: a status not
// named by --train-exit, an end before --train-for (each with the last line of standard error), an
// exception (its first line, and no --train-exit offered), a relative training argument the runs
// would not find, a Java whose archive does not survive a move. Nothing is left, nothing the tool
// was given changes.
struct FailedJob {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string> > env;
    std::string line;   // of standard error; with `after`, its beginning
    std::string after;  // the rest of the line after a number of seconds
    bool java17;        // a row of Java 17, else of Java 25 and later
};

std::vector<FailedJob> failedJobs() {
    const std::string p = "vornalix-bundle: ";
    const std::string main = jar("main.jar");
    return {
        {"a status not named",
         {"--jar", main, "--arg", "--exit", "--arg", "3"},
         {},
         p + "the training run exited with status 3 (--train-exit 3 accepts it); its last line on "
             "standard error: test-app: running (--train-log FILE keeps the whole output)",
         "",
         false},
        {"a status not among those named",
         {"--jar", main, "--train-arg", "--exit", "--train-arg", "2", "--train-exit", "1"},
         {},
         p + "the training run exited with status 2 (--train-exit 2 accepts it); its last line on "
             "standard error: test-app: running (--train-log FILE keeps the whole output)",
         "",
         false},
        {"an end before --train-for",
         {"--jar", main, "--train-for", "60"},
         {},
         p + "the training run ended by itself after ",
         " seconds, before --train-for 60 (exit status 0); its last line on standard error: "
         "test-app: running (--train-log FILE keeps the whole output)",
         false},
        {"an exception",
         {"--jar", main, "--train-arg", "--throw"},
         {},
         p + "the training run exited with status 1; it failed with "
             "java.lang.IllegalStateException: thrown on request (--train-log FILE keeps the whole "
             "output)",
         "",
         false},
        {"a relative argument found only here",
         {"--jar", main, "--train-arg", "data.txt"},
         {},
         p + "--train-arg data.txt: a relative path, which the training runs do not find in their "
             "working directory (an empty scratch directory): give it absolute, or choose that "
             "directory with --train-dir DIR",
         "",
         false},
        {"Java 17",
         {"--jar", main},
         {},
         p + "--train: the runtime is Java 17, whose archive the JVM refuses once the bundle "
             "moves: give --jdk with a JDK 25 or later",
         "",
         true},
    };
}

class TrainingThatFailsItsJob : public ToolE2ERow {};

TEST_P(TrainingThatFailsItsJob, Row) {
    const FailedJob tc = failedJobs().at(row());
    // The packager's file beside the tool, which the relative argument names.
    writeFile(scratch + "/data.txt", "the packager's data\n");
    const std::string parent = tmp / tc.name;
    makeDirs(parent);
    std::vector<std::string> args = tc.args;
    args.insert(args.end(), {"--jar", jar("lib.jar"), "--train", parent + "/App.app"});
    const ProcessResult r = tool(args, "", tc.env);
    EXPECT_EQ(1, r.exitCode) << r.out << r.err;
    if (tc.after.empty()) {
        EXPECT_EQ(tc.line + "\n", r.err);
    } else {
        ASSERT_EQ(0u, r.err.rfind(tc.line, 0)) << r.err;
        const std::string rest = r.err.substr(tc.line.size());
        const size_t number = rest.find_first_not_of("0123456789.");
        EXPECT_LT(0u, number) << r.err;
        EXPECT_EQ(tc.after + "\n", rest.substr(number)) << r.err;
    }
    EXPECT_EQ(std::vector<std::string>{}, listDir(parent));
    EXPECT_EQ(std::vector<std::string>{"data.txt"}, listDir(scratch));
    EXPECT_EQ("the packager's data\n", readFile(scratch + "/data.txt"));
}

INSTANTIATE_TEST_SUITE_P(Jdks, TrainingThatFailsItsJob,
                         ::testing::ValuesIn(jdkRows(failedJobs(),
                                                     [](int feature, const FailedJob& job) {
                                                         return job.java17 == (feature < 25);
                                                     })),
                         jdkRowName);

// The training runs as a desktop account's would: its base directories exist, and a runtime
// with java.desktop gets a display. With none and Xvfb on PATH, the tool starts a virtual one of
// its own for the runs and ends it with them; without Xvfb it refuses before anything is made.
class TrainingAsOnADesktop : public ToolE2E {};

TEST_P(TrainingAsOnADesktop, BaseDirectoriesExist) {
    const Made m(tmp / "account", "Account");
    const ProcessResult r = tool({"--jar", trainJar("DesktopAccount"), "--modules", "java.base",
                                  "--id", "com.example.account", "--train", m.root});
    expectMade(r, m);
    expectVerdict(r, m, "");
}

TEST_P(TrainingAsOnADesktop, VirtualDisplayWhereXvfbIs) {
    if (!fileExists("/usr/bin/Xvfb")) {
        GTEST_SKIP() << "No Xvfb (Debian's xvfb) on this system";
    }
    // No Xvfb on PATH: only what the front end needs.
    const std::string bare = tmp / "bare-path";
    makeDirs(bare);
    for (const char* command : {"sed", "head"}) {
        makeSymlink(std::string("/usr/bin/") + command, bare + "/" + command);
    }
    const std::vector<std::string> args = {
        "--jar",   trainJar("BeanCounter"), "--id",    "com.example.beans",
        "--train", "--train-arg",           "--screen"};
    const std::string parent = tmp / "refused";
    makeDirs(parent);
    std::vector<std::string> refused = args;
    refused.push_back(parent + "/Beans.app");
    const ProcessResult no = tool(refused, "", {{"DISPLAY", ""}, {"PATH", bare}});
    EXPECT_EQ(1, no.exitCode) << no.out << no.err;
    EXPECT_EQ(
        "vornalix-bundle: --train: the runtime has java.desktop and there is no DISPLAY for the "
        "application's windows, nor Xvfb on PATH to make one: install Xvfb (the tool then starts "
        "a virtual display for the training) or run the tool under xvfb-run -a, or give "
        "--jvm-option -Djava.awt.headless=true to an application that opens none\n",
        no.err);
    // Refused before the runtime was made.
    EXPECT_EQ("", no.out);
    EXPECT_EQ(std::vector<std::string>{}, listDir(parent));

    const Made m(tmp / "shown", "Beans");
    std::vector<std::string> made = args;
    made.push_back(m.root);
    const ProcessResult r = tool(made, "", {{"DISPLAY", ""}});
    expectMade(r, m);
    EXPECT_TRUE(std::regex_search(r.out, std::regex("vornalix-bundle: trained: AOT cache "
                                                    "Contents/app/Beans.aot, accepted after a "
                                                    "move, on a virtual display of its own "
                                                    "\\(Xvfb :[0-9]+\\)\n")))
        << r.out;
    EXPECT_TRUE(contains(runtimeModules(m.home), " java.desktop ")) << runtimeModules(m.home);
    // The display ended with the run.
    EXPECT_FALSE(runningBelow(tmp / "shown")) << processes();
}

INSTANTIATE_TEST_SUITE_P(Jdks, TrainingAsOnADesktop, ::testing::ValuesIn(trainingJdks()),
                         javaHomeName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TrainingAsOnADesktop);

// --train-log keeps the runs' output for the packager, whatever the outcome, bounded: a run that
// fails, and one that prints 64 MB, whose log keeps its first and last megabyte. --train-dir is
// the runs' working directory, where a relative argument is found. One test each, on Java 25 and
// later: an older runtime is refused before it trains, a row of TrainingThatFailsItsJob.
class TrainingLogAndDirectory : public ToolE2E {
protected:
    void SetUp() override {
        ToolE2E::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        makeDirs(logs);
        writeFile(work + "/written.txt", "before\n");
    }

    const std::string logs = tmp / "logs";
    const std::string work = tmp / "work";
};

TEST_P(TrainingLogAndDirectory, ARunThatFails) {
    const ProcessResult r =
        tool({"--jar", jar("main.jar"), "--jar", jar("lib.jar"), "--train", "--train-arg", "--exit",
              "--train-arg", "3", "--train-log", logs + "/failed.log", tmp / "failed/App.app"});
    EXPECT_EQ(1, r.exitCode) << r.err;
    const std::string log = readFile(logs + "/failed.log");
    EXPECT_EQ(0u, log.rfind("== the training run ==\n", 0)) << log;
    EXPECT_TRUE(contains(log, "test-app: running\n")) << log;
    // Standard output and standard error come through two pipes: only the order within one holds.
    const size_t first = log.find("arg=--exit\n");
    EXPECT_NE(std::string::npos, first) << log;
    EXPECT_NE(std::string::npos, log.find("arg=3\n", first)) << log;
    EXPECT_FALSE(fileExists(tmp / "failed"));
}

TEST_P(TrainingLogAndDirectory, ARunThatPrints64MBInTheDirectoryGiven) {
    const Made m(tmp / "out", "Chatty");
    const ProcessResult r =
        tool({"--jar", trainJar("Chatty"), "--train", "--train-arg", "64", "--train-log",
              logs + "/chatty.log", "--train-dir", work, m.root});
    expectMade(r, m);
    const std::string log = readFile(logs + "/chatty.log");
    EXPECT_GT(5u << 20, log.size());
    EXPECT_TRUE(contains(log, "== the run of the moved bundle ==\n"));
    EXPECT_TRUE(contains(log, " bytes left out]\n")) << log.substr(0, 200);
    const size_t leftOut = log.find(" bytes left out]\n");
    EXPECT_NE(std::string::npos, log.find("xxx\n", leftOut)) << log.substr(log.size() - 200);
    EXPECT_NE(std::string::npos, log.find("chatty: done\n", leftOut))
        << log.substr(log.size() - 200);
    EXPECT_EQ(std::vector<std::string>{"written.txt"}, listDir(work));
}

TEST_P(TrainingLogAndDirectory, ARelativeArgumentFoundInTheDirectoryGiven) {
    const Made m(tmp / "written", "Written");
    const ProcessResult r =
        tool({"--jar", jar("main.jar"), "--jar", jar("lib.jar"), "--train", "--train-arg",
              "--write", "--train-arg", "written.txt", "--train-dir", work, m.root},
             "/bin/sh");
    // The tool runs in scratch, which has no written.txt: it is found in the directory given.
    expectMade(r, m);
    EXPECT_EQ("written by test-app\n", readFile(work + "/written.txt"));
}

// The training runs where no relative path leads to the bundle being made: a file written at
// ../../Name.app from there is not in what the tool ships.
TEST_P(TrainingLogAndDirectory, TheRunsWorkOutsideTheBundles) {
    const Made m(tmp / "outside", "Outside");
    const ProcessResult r =
        tool({"--jar", jar("main.jar"), "--jar", jar("lib.jar"), "--train", "--train-arg",
              "--write", "--train-arg", "../../Outside.app/planted", "--train-exit", "1", m.root});
    EXPECT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_FALSE(fileExists(m.root + "/planted"));
}

INSTANTIATE_TEST_SUITE_P(Jdks, TrainingLogAndDirectory, ::testing::ValuesIn(trainingJdks()),
                         javaHomeName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TrainingLogAndDirectory);

// Training fits programs as they are: one that exits 1 by design after real work, one that needs
// its input on standard input, one that never exits by itself. Each keeps its cache, and its
// bundle starts from a moved copy with its own classes from the cache. Rows of Java 25 and
// later: a cache that survives a move needs its AOT cache.
struct RealApplication {
    const char* name;  // the program's, also the bundle's
    std::vector<std::string> args;
    std::string outcome;  // how the tool's "trained:" line ends
    std::string input;    // the moved start's standard input
    int exitCode;         // the moved start's; -1: it runs until it is stopped
    std::string printed;  // a line the moved start prints
};

// The rows, one reading the lines of `edges` on standard input.
std::vector<RealApplication> realApplications(const std::string& edges) {
    return {
        {"FailingSuite",
         {"--train-exit", "1"},
         ", the application exited with 1",
         "/dev/null",
         1,
         "suite=4 run, 1 failed\n"},
        {"LineCounter", {"--train-stdin", edges}, "", edges, 0, "nodes=a,b,c\n"},
        {"Forever",
         {"--jvm-option", "-Djava.awt.headless=true", "--train-for", kTrainFor},
         std::string(", the application was ended after ") + kTrainFor + " seconds (--train-for)",
         "/dev/null",
         -1,
         "forever=sleeping\n"},
    };
}

class TrainingFitsRealApplications : public ToolE2ERow {};

TEST_P(TrainingFitsRealApplications, Row) {
    const std::string edges = tmp / "in/edges.txt";
    writeFile(edges, "a -> b\nb -> c\n");
    const RealApplication tc = realApplications(edges).at(row());
    const Made m(tmp / "out", tc.name);
    std::vector<std::string> args = {"--jar", trainJar(tc.name), "--train"};
    args.insert(args.end(), tc.args.begin(), tc.args.end());
    args.push_back(m.root);
    const ProcessResult r = tool(args);
    expectMade(r, m);
    EXPECT_TRUE(contains(r.out, "vornalix-bundle: trained: AOT cache Contents/app/" +
                                    std::string(tc.name) + ".aot, accepted after a move" +
                                    tc.outcome + "\n"))
        << r.out;

    const Made moved = move(m, tc.name);
    addJavaOption(moved.cfg, "-Xlog:class+load=info");
    const ProcessResult run =
        startWithInput(moved.exe, tc.input, tc.exitCode < 0 ? tc.printed : "");
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(tc.exitCode < 0, run.ended);
    if (tc.exitCode >= 0) {
        EXPECT_EQ(tc.exitCode, run.exitCode) << run.err;
    }
    EXPECT_TRUE(
        contains(run.out, "vx.train." + std::string(tc.name) + " source: shared objects file"))
        << run.out;
    EXPECT_TRUE(contains(run.out, tc.printed)) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Jdks, TrainingFitsRealApplications,
                         ::testing::ValuesIn(jdkRows(realApplications(""), fromJava(25))),
                         jdkRowName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TrainingFitsRealApplications);

// The tool's own standard input, or another of its descriptors, serves as the training's input:
// the pipe is read to its end, within the bounds of a file.
TEST_P(ToolE2E, TrainingReadsTheToolsOwnInput) {
    if (feature < 25) {
        GTEST_SKIP() << "Training needs Java 25's AOT cache";
    }
    const std::string edges = tmp / "in/edges.txt";
    writeFile(edges, "a -> b\nb -> c\n");
    for (const std::string given : {"/dev/stdin", "/dev/fd/3"}) {
        SCOPED_TRACE(given);
        const std::string wrapper = tmp / "piped";
        writeFile(wrapper, "#!/bin/sh\ncat '" + edges + "' | \"$@\" 3<'" + edges + "'\n");
        chmod(wrapper.c_str(), 0755);
        const Made m(tmp / ("out" + given.substr(given.size() - 1)), "LineCounter");
        const std::string log = tmp / "train.log";
        const ProcessResult r = tool({"--jar", trainJar("LineCounter"), "--train", "--train-stdin",
                                      given, "--train-log", log, m.root},
                                     wrapper);
        expectMade(r, m);
        EXPECT_TRUE(contains(readFile(log), "nodes=a,b,c\n")) << readFile(log);
    }
}

// The zip keeps the training: the JVM checks the time of a jar whose classes it could not all
// link when it made the cache (an optional library is absent), and the copy unzipped in another
// time zone, in another directory, starts with the cache.
TEST_P(ToolE2E, UnzippedBundleKeepsTheTraining) {
    if (feature < 25) {
        GTEST_SKIP() << "A cache that survives a move needs Java 25's AOT cache";
    }
    if (runProcess("/bin/sh", {"-c", "command -v unzip"}).exitCode != 0) {
        GTEST_SKIP() << "No unzip on this system";
    }
    const Made m(tmp / "out", "OptionalPart");
    const std::string zip = tmp / "dist/OptionalPart.zip";
    const ProcessResult r =
        tool({"--jar", trainJar("OptionalPart"), "--train", "--zip", zip, m.root});
    EXPECT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "vornalix-bundle: zip: " + zip + "\n")) << r.out;
    EXPECT_EQ("vornalix-bundle: made " + m.root + runsHere(), lastLine(r.out));
    EXPECT_TRUE(contains(r.out,
                         "vornalix-bundle: trained: AOT cache Contents/app/OptionalPart.aot, "
                         "accepted unzipped elsewhere\n"))
        << r.out;

    const std::string elsewhere = tmp / "unzipped/elsewhere";
    makeDirs(elsewhere);
    ProcessOptions tokyo;
    tokyo.setEnv.push_back({"TZ", "Asia/Tokyo"});
    const ProcessResult unzipped =
        runProcess("/bin/sh", {"-c", "exec unzip -q \"$0\" -d \"$1\"", zip, elsewhere}, tokyo);
    ASSERT_EQ(0, unzipped.exitCode) << unzipped.out << unzipped.err;
    const Made copy(elsewhere, "OptionalPart");
    struct stat made, restored;
    ASSERT_EQ(0, stat((m.appDir + "/OptionalPart.jar").c_str(), &made));
    ASSERT_EQ(0, stat((copy.appDir + "/OptionalPart.jar").c_str(), &restored));
    EXPECT_EQ(made.st_mtime, restored.st_mtime);

    addJavaOption(copy.cfg, "-XX:AOTMode=on");
    addJavaOption(copy.cfg, "-Xlog:aot=warning,class+load=info");
    const ProcessResult run = start(copy.exe);
    EXPECT_EQ(0, run.exitCode) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "optional=absent\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "vx.train.OptionalPart source: shared objects file")) << run.out;
    EXPECT_FALSE(contains(run.out, "timestamp has changed")) << run.out;
}

// A desktop application opens its window while it trains under a virtual display, as on a Linux
// CI machine: the window's classes are in the cache that the moved bundle starts with.
TEST_P(ToolE2E, DesktopApplicationTrainsUnderAVirtualDisplay) {
    if (feature < 25) {
        GTEST_SKIP() << "A cache that survives a move needs Java 25's AOT cache";
    }
    if (runProcess("/bin/sh", {"-c", "command -v xvfb-run"}).exitCode != 0) {
        GTEST_SKIP() << "No xvfb-run (Debian's xvfb) on this system";
    }
    const std::string onDisplay = tmp / "bin/on-display";
    writeFile(onDisplay, "#!/bin/sh\nexec xvfb-run -a \"$@\"\n");
    chmod(onDisplay.c_str(), 0755);
    const Made m(tmp / "out", "Desktop");
    const ProcessResult r = tool(
        {"--jar", trainJar("Forever"), "--train", "--train-for", kTrainFor, m.root}, onDisplay);
    expectMade(r, m);
    EXPECT_TRUE(contains(r.out,
                         "vornalix-bundle: trained: AOT cache Contents/app/Desktop.aot, accepted "
                         "after a move, the application was ended after " +
                             std::string(kTrainFor) + " seconds (--train-for)\n"))
        << r.out;

    const Made moved = move(m, "desktop");
    addJavaOption(moved.cfg, "-Xlog:class+load=info");
    // Ended once the window is open, with the virtual display that xvfb-run started.
    ProcessOptions opts = quietEnv();
    opts.endWhen = [](const std::string& out) { return contains(out, "forever=window\n"); };
    const ProcessResult run = runProcess(onDisplay, {moved.exe}, opts);
    EXPECT_TRUE(run.ended) << run.err;
    EXPECT_FALSE(run.timedOut);
    EXPECT_TRUE(contains(run.out, "forever=window\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "javax.swing.JFrame source: shared objects file")) << run.out;
}

// Training touches nothing of the packager's: the runs have a home, temporary directory and
// preferences of their own, run a copy of the bundle (what the application writes beside its jar
// is not shipped), and what they start is ended with them, a child in a session of its
// own and an orphaned one too, whether the application exits or is ended after --train-for.
// Rows of Java 25 and later: a cache that survives a move needs its AOT cache.
struct UntidyEnd {
    const char* name;
    std::vector<std::string> args;
};

std::vector<UntidyEnd> untidyEnds() {
    return {
        {"exits by itself", {}},
        {"ended after --train-for", {"--train-arg", "--forever", "--train-for", "3"}},
    };
}

class TrainingLeavesNothingBehind : public ToolE2ERow {};

TEST_P(TrainingLeavesNothingBehind, Row) {
    const size_t i = row();
    const UntidyEnd tc = untidyEnds().at(i);
    const std::string home = tmp / "home";
    writeFile(home + "/keep", "the packager's\n");
    // The mark names the application's files and is its children's sleep.
    const std::string mark = "600." + std::to_string(getpid()) + std::to_string(i);
    const Made m(tmp / ("out" + std::to_string(i)), "Untidy");
    std::vector<std::string> args = {"--jar", trainJar("Untidy"), "--train", "--train-arg", mark};
    args.insert(args.end(), tc.args.begin(), tc.args.end());
    args.push_back(m.root);
    const ProcessResult r = tool(args, "", {{"HOME", home}});
    expectMade(r, m);
    EXPECT_TRUE(contains(r.out, "vornalix-bundle: trained: AOT cache Contents/app/Untidy.aot"))
        << r.out;
    EXPECT_EQ((std::vector<std::string>{"Untidy.aot", "Untidy.cfg", "Untidy.jar"}),
              listDir(m.appDir));
    EXPECT_EQ(std::vector<std::string>{"keep"}, listDir(home));
    // The JVM's own idea of home is the user's entry, not HOME.
    const std::string userHome = getpwuid(getuid())->pw_dir;
    for (const std::string& f : listDir(userHome)) {
        EXPECT_FALSE(contains(f, mark)) << f;
    }
    EXPECT_FALSE(contains(readFile(userHome + "/.java/.userPrefs/vx-untidy/prefs.xml"), mark));
    for (const std::string& f : listDir("/tmp")) {
        EXPECT_FALSE(contains(f, "vx-untidy-" + mark)) << f;
    }
    // Ended before the tool exits: no waiting here.
    for (const std::string& line : splitLines(runProcess("/bin/ps", {"-eo", "args"}).out)) {
        EXPECT_NE("sleep " + mark, line);
    }
}

INSTANTIATE_TEST_SUITE_P(Jdks, TrainingLeavesNothingBehind,
                         ::testing::ValuesIn(jdkRows(untidyEnds(), fromJava(25))), jdkRowName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TrainingLeavesNothingBehind);

// jlink's output stays in its log: a Linux JDK's jlink strips native symbols with objcopy, so
// without one the runtime keeps them, and an objcopy that fails (jlink prints errors and exits
// 0) fails the tool in one line.
TEST_P(ToolE2E, JlinkWithoutAWorkingObjcopy) {
    // A PATH of the system's commands but objcopy.
    const std::string without = tmp / "without-objcopy";
    makeDirs(without);
    for (const std::string dir : {"/usr/local/bin", "/usr/bin"}) {
        for (const std::string& f : listDir(dir)) {
            if (f != "objcopy" && !fileExists(without + "/" + f)) {
                makeSymlink(dir + "/" + f, without + "/" + f);
            }
        }
    }
    const std::string failing = tmp / "failing";
    writeFile(failing + "/objcopy", "#!/bin/sh\nexit 1\n");
    chmod((failing + "/objcopy").c_str(), 0755);
    struct Case {
        const char* name;
        std::string path;   // PATH; empty: the system's, after the failing objcopy
        std::string error;  // empty: made
    };
    const std::vector<Case> cases = {
        {"no objcopy", without, ""},
        {"an objcopy that fails", "",
         "vornalix-bundle: jlink failed to make the runtime: Error: strip-native-debug-symbols: "
         "Stripping debug info for file '/java.base/bin/java' failed.\n"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::string parent = tmp / tc.name;
        const Made m(parent, "App");
        const ProcessResult r =
            tc.path.empty()
                ? tool({"--jar", jar("main.jar"), "--jar", jar("lib.jar"), m.root}, "", {}, failing)
                : tool({"--jar", jar("main.jar"), "--jar", jar("lib.jar"), m.root}, "",
                       {{"PATH", tc.path}});
        if (tc.error.empty()) {
            expectMade(r, m);
            expectClean(start(m.exe));
            continue;
        }
        EXPECT_EQ(1, r.exitCode) << r.out;
        EXPECT_EQ(tc.error, r.err);
        EXPECT_EQ(std::vector<std::string>{}, listDir(parent));
        EXPECT_EQ(std::vector<std::string>{}, listDir(scratch));
    }
}

// A signal ends the tool with "interrupted" as its last line, whatever step it stops: jlink, or
// the training run; nothing is left beside OUT.
TEST_P(ToolE2E, InterruptedSaysSo) {
    if (GetParam() != jdks().back()) {
        GTEST_SKIP() << "The tool's own handling, shown on one JDK";
    }
    struct Case {
        const char* name;
        std::string log;   // in the workspace's scratch: the step has begun once it holds...
        std::string text;  // ...this
    };
    const std::vector<Case> cases = {
        {"jlink", "jlink.log", ""},
        {"the training run", "train.log", "test-app"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::string parent = tmp / tc.name;
        makeDirs(parent);
        ToolRun run;
        run.args = {"--launcher", launcherPath(),     "--jdk",   GetParam(),
                    "--jar",      jar("main.jar"),    "--jar",   jar("lib.jar"),
                    "--train",    "--train-arg",      "--sleep", "--train-arg",
                    "100",        parent + "/App.app"};
        ChildControl control;
        bool signalled = false;
        control.started = [&](pid_t pid, int&) {
            for (int i = 0; i < 6000 && !signalled; ++i) {
                for (const std::string& work : listDir(parent)) {
                    const std::string log = parent + "/" + work + "/scratch/" + tc.log;
                    if (fileExists(log) && contains(readFile(log), tc.text)) {
                        signalled = kill(pid, SIGTERM) == 0;
                    }
                }
                usleep(signalled ? 0 : 50 * 1000);
            }
            return true;
        };
        const ProcessResult r = runTool(run, control);
        EXPECT_TRUE(signalled) << r.out << r.err;
        EXPECT_EQ("vornalix-bundle: interrupted", lastLine(r.err)) << r.err;
        EXPECT_EQ(std::vector<std::string>{}, listDir(parent));
    }
}

// A splash screen made from the icon: both images in the bundle, and Java shows the configured
// one when the bundle starts on a display.
TEST_P(ToolE2E, SplashFromIconShownOnADisplay) {
    if (GetParam() != jdks().back()) {
        GTEST_SKIP() << "The tool's own image, shown on one JDK";
    }
    if (runProcess("/bin/sh", {"-c", "command -v xvfb-run"}).exitCode != 0) {
        GTEST_SKIP() << "No xvfb-run (Debian's xvfb) on this system";
    }
    const std::string icon = tmp / "in/icon.png";
    makeDirs(tmp / "in");
    ASSERT_EQ(0, runProcess(VX_TOOL_FIXTURE_JAVA,
                            {"-cp", VX_TOOL_FIXTURE_CP, "vornalix.bundle.testing.ShippingFixture",
                             "png", icon, "512", "512"},
                            quietEnv())
                     .exitCode);
    const Made m(tmp / "out", "Splashy");
    const ProcessResult r =
        tool({"--jar", trainJar("SplashShown"), "--icon", icon, "--splash-from-icon", m.root});
    expectMade(r, m);
    EXPECT_TRUE(contains(readFile(m.cfg), "app.splash=$APPDIR/Splashy-splash.png\n"))
        << readFile(m.cfg);
    // PNG headers: the splash at 1x and at 2x for a Retina display.
    const auto pngSize = [](const std::string& file) {
        const std::string png = readFile(file);
        const auto at = [&](size_t i) {
            return static_cast<unsigned>(static_cast<unsigned char>(png.at(i)));
        };
        const auto be32 = [&](size_t i) {
            return at(i) << 24 | at(i + 1) << 16 | at(i + 2) << 8 | at(i + 3);
        };
        return png.size() < 24 || png.compare(1, 3, "PNG") != 0
                   ? std::string("not a PNG")
                   : std::to_string(be32(16)) + "x" + std::to_string(be32(20));
    };
    EXPECT_EQ("480x320", pngSize(m.root + "/Contents/app/Splashy-splash.png"));
    EXPECT_EQ("960x640", pngSize(m.root + "/Contents/app/Splashy-splash@2x.png"));
    const ProcessResult run =
        runProcess("/bin/sh", {"-c", "exec xvfb-run -a \"$0\"", m.exe}, quietEnv());
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ("splash=480x320 Splashy-splash.png\n", run.out);
}

// An application that does not end when SIGTERM asks it to is killed once --train-timeout has
// passed: one line, nothing made, nothing left running.
TEST_P(ToolE2E, TrainingEndsWhatOutlivesSIGTERM) {
    if (GetParam() != jdks().back()) {
        GTEST_SKIP() << "The tool's own handling, shown on one JDK";
    }
    const std::string parent = tmp / "out";
    makeDirs(parent);
    const ProcessResult r =
        tool({"--jar", trainJar("Forever"), "--modules", "java.desktop", "--jvm-option",
              "-Djava.awt.headless=true", "--train", "--train-arg", "--hold", "--train-for",
              kTrainFor, "--train-timeout", "2", parent + "/Hold.app"});
    EXPECT_EQ(1, r.exitCode) << r.out << r.err;
    EXPECT_EQ(
        "vornalix-bundle: the training run did not end within 2 seconds of SIGTERM "
        "(--train-timeout)\n",
        r.err);
    EXPECT_EQ(std::vector<std::string>{}, listDir(parent));
    // The killed run is gone once the system has ended it, however long that takes here.
    EXPECT_TRUE(waitFor([&] { return !runningBelow(parent); })) << processes();
}

// A cache the JVM refuses after the move is dropped with the JVM's reason, also when the
// application never exits and the proof is ended early: Java 25 refuses the cache of an
// application on a module path once that path has moved, and automatic modules (here app.jar and
// lib.jar) stay there, as jlink cannot link them into the runtime. Rows of Java 25 and later:
// Java 17's archive is refused after any move, shown in TrainedBundleAfterAMove.
struct ModuleTraining {
    const char* name;
    std::vector<std::string> args;
};

std::vector<ModuleTraining> moduleTrainings() {
    return {
        {"exits by itself", {}},
        {"never exits", {"--train-arg", "--sleep", "--train-arg", "100", "--train-for", kTrainFor}},
    };
}

class ProofDropsACacheTheJvmRefuses : public ToolE2ERow {};

TEST_P(ProofDropsACacheTheJvmRefuses, Row) {
    const ModuleTraining tc = moduleTrainings().at(row());
    const Made m(tmp / tc.name, "Mod");
    std::vector<std::string> args = {"--module-jar", jar("app.jar"),  "--module-jar",
                                     jar("lib.jar"), "--main-module", "app/vx.app.Main",
                                     "--modules",    "java.base",     "--train"};
    args.insert(args.end(), tc.args.begin(), tc.args.end());
    args.push_back(m.root);
    const ProcessResult r = tool(args);
    expectMade(r, m);
    EXPECT_TRUE(contains(r.out, "vornalix-bundle: dropped the AOT cache: the runtime (Java " +
                                    std::to_string(feature)))
        << r.out;
    EXPECT_TRUE(contains(r.out, ") refuses it once the bundle moves: ")) << r.out;
    EXPECT_TRUE(contains(r.out,
                         "vornalix-bundle: the application's modules stay on its module path: "
                         "jlink links no automatic module"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "vornalix-bundle: training an application on a module path: "))
        << r.out;
    EXPECT_EQ((std::vector<std::string>{"Mod.cfg", "mods"}), listDir(m.appDir));
    EXPECT_FALSE(contains(readFile(m.cfg), "-XX:")) << readFile(m.cfg);
    const JavaOutput o = expectClean(start(move(m, tc.name).exe));
    EXPECT_EQ("app", o.value("module"));
}

INSTANTIATE_TEST_SUITE_P(Jdks, ProofDropsACacheTheJvmRefuses,
                         ::testing::ValuesIn(jdkRows(moduleTrainings(), fromJava(25))), jdkRowName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ProofDropsACacheTheJvmRefuses);

// A trained application of explicit modules has them linked into the runtime, where a moved
// bundle still finds what its cache was made with: the cache is kept, and the program's classes
// come from it after the move.
TEST_P(ToolE2E, TrainedModularApplicationKeepsItsCache) {
    if (feature < 25) {
        GTEST_SKIP() << "Java " << feature << " cannot train: refused in TrainingThatFailsItsJob";
    }
    const Made m(tmp / "out", "Mod");
    const ProcessResult r =
        tool({"--module-jar", jar("mods/vx.app.jar"), "--main-module", "vx.app/vx.app.Main",
              "--modules", "java.base,java.sql", "--train", m.root});
    expectMade(r, m);
    EXPECT_TRUE(expectVerdict(r, m, ""));
    EXPECT_TRUE(
        contains(r.out, "vornalix-bundle: runtime: java.base,java.sql,vx.app by jlink from "))
        << r.out;
    EXPECT_FALSE(contains(r.out, "module path")) << r.out;
    EXPECT_EQ((std::vector<std::string>{"Mod.aot", "Mod.cfg"}), listDir(m.appDir));
    const std::string cfg = readFile(m.cfg);
    EXPECT_TRUE(contains(cfg, "app.mainmodule=vx.app/vx.app.Main\n")) << cfg;
    EXPECT_FALSE(contains(cfg, "app.modulepath")) << cfg;

    const Made moved = move(m, "mod");
    addJavaOption(moved.cfg, "-Xlog:class+load=info");
    addJavaOption(moved.cfg, "-XX:AOTMode=on");
    const ProcessResult logged = start(moved.exe);
    EXPECT_EQ(0, logged.exitCode) << logged.err;
    EXPECT_TRUE(contains(logged.out, "module=vx.app\n")) << logged.out;
    EXPECT_TRUE(contains(logged.out, "vx.app.Main source: shared objects file")) << logged.out;
}

// Content shipped beside the jars: a directory with a link and an executable script, and a file,
// each under its own name in Contents/app; the program reads them through $APPDIR from a moved
// copy of the bundle.
TEST_P(ToolE2E, ShippedContent) {
    if (GetParam() != jdks().back()) {
        GTEST_SKIP() << "The copy does not depend on the runtime: shown on one JDK";
    }
    const std::string data = tmp / "in/data";
    writeFile(data + "/greeting.txt", "hello from the data\n");
    makeSymlink("greeting.txt", data + "/hello");
    writeFile(data + "/bin/run.sh", "#!/bin/sh\necho shipped script\n");
    chmod((data + "/bin/run.sh").c_str(), 0750);
    writeFile(tmp / "in/notes.txt", "the notes\n");
    const Made m(tmp / "out", "Data");
    expectMade(tool({"--jar", trainJar("ShippedData"), "--modules", "java.base", "--app-content",
                     data, "--app-content", tmp / "in/notes.txt", "--arg", "$APPDIR/data/hello",
                     "--jvm-option", "-Dvx.data=$APPDIR/notes.txt", m.root}),
               m);
    EXPECT_EQ((std::vector<std::string>{"Data.cfg", "ShippedData.jar", "data", "notes.txt"}),
              listDir(m.appDir));
    EXPECT_EQ((std::vector<std::string>{"bin", "greeting.txt", "hello"}),
              listDir(m.appDir + "/data"));
    std::string target;
    EXPECT_TRUE(isSymlink(m.appDir + "/data/hello", &target));
    EXPECT_EQ("greeting.txt", target);
    struct stat st;
    ASSERT_EQ(0, stat((m.appDir + "/data/bin/run.sh").c_str(), &st));
    EXPECT_EQ(0755u, st.st_mode & 07777);

    const Made moved = move(m, "data");
    const ProcessResult run = start(moved.exe);
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ("", run.err);
    EXPECT_EQ("file=hello from the data\ndata=the notes\n", run.out);
    EXPECT_EQ("shipped script\n", runProcess(moved.appDir + "/data/bin/run.sh", {}).out);
}

// Whatever the umask and the inputs' modes, a bundle and its zip have the modes a bundle needs:
// directories and executables 0755, other files 0644; special bits are dropped with a line.
TEST_P(ToolE2E, ModesWhateverTheUmask) {
    if (GetParam() != jdks().back()) {
        GTEST_SKIP() << "The modes do not depend on the runtime: shown on one JDK";
    }
    const std::string in = tmp / "in";
    copyFile(jar("main.jar"), in + "/main.jar", false);
    chmod((in + "/main.jar").c_str(), 0666);
    writeFile(in + "/content/open.txt", "anyone may write this\n");
    chmod((in + "/content/open.txt").c_str(), 0666);
    writeFile(in + "/content/private.txt", "only its owner reads this\n");
    chmod((in + "/content/private.txt").c_str(), 0600);
    writeFile(in + "/content/tool", "#!/bin/sh\n");
    chmod((in + "/content/tool").c_str(), 04750);
    chmod((in + "/content").c_str(), 0777);
    const Untouched untouched({in});
    std::map<std::string, std::string> zipModes;
    for (const char* mask : {"000", "077"}) {
        SCOPED_TRACE(mask);
        const std::string wrapper = tmp / (std::string("umask-") + mask);
        writeFile(wrapper, std::string("#!/bin/sh\numask ") + mask + "\nexec \"$@\"\n");
        chmod(wrapper.c_str(), 0755);
        const Made m(tmp / (std::string("out-") + mask), "App");
        const std::string zip = tmp / (std::string("zip-") + mask + "/App.zip");
        const ProcessResult r =
            tool({"--jar", in + "/main.jar", "--jar", jar("lib.jar"), "--app-content",
                  in + "/content", "--zip", zip, "--modules", "java.base", m.root},
                 wrapper);
        EXPECT_EQ(0, r.exitCode) << r.err;
        EXPECT_TRUE(contains(r.out,
                             "vornalix-bundle: dropped the setuid, setgid and sticky bits of "
                             "Contents/app/content/tool: a bundle's files have none\n"))
            << r.out;
        for (const auto& e : treeListing(m.root)) {
            const std::string& kind = e.second;
            EXPECT_TRUE(kind == "dir 493" || kind.compare(0, 9, "file 420 ") == 0 ||
                        kind.compare(0, 9, "file 493 ") == 0 || kind.compare(0, 5, "link ") == 0)
                << e.first << ": " << kind;
        }
        EXPECT_EQ("file 493", treeListing(m.appDir + "/content/tool")[""].substr(0, 8));
        EXPECT_EQ("file 420", treeListing(m.cfg)[""].substr(0, 8));
        EXPECT_EQ("file 420", treeListing(zip)[""].substr(0, 8));
        // The zip's entries: a mode column and a name each, the same whatever the umask.
        std::map<std::string, std::string> modes;
        for (const std::string& line : splitLines(runProcess("/usr/bin/zipinfo", {zip}).out)) {
            if (line.size() > 10 && (line[0] == '-' || line[0] == 'd' || line[0] == 'l')) {
                modes[line.substr(line.rfind(' ') + 1)] = line.substr(0, 10);
            }
        }
        EXPECT_EQ("-rwxr-xr-x", modes["App.app/Contents/app/content/tool"]);
        EXPECT_EQ("-rw-r--r--", modes["App.app/Contents/app/App.cfg"]);
        EXPECT_EQ("drwxr-xr-x", modes["App.app/Contents/app/content/"]);
        if (zipModes.empty()) {
            zipModes = modes;
        } else {
            EXPECT_EQ(zipModes, modes);
        }
    }
    EXPECT_EQ("", untouched.changes());
}

// Where codesign exists, the content's Mach-O files are signed like the runtime's, executables
// with the launcher's entitlements, after the runtime and before the launcher and the app; other
// files are not. A stand-in codesign on PATH records its calls.
TEST_P(ToolE2E, ShippedMachOFilesSignedBeforeTheApp) {
    if (GetParam() != jdks().back()) {
        GTEST_SKIP() << "Signing does not depend on the runtime: shown on one JDK";
    }
    const std::string calls = tmp / "codesign.calls";
    writeFile(tmp / "bin/codesign", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + calls + "'\n");
    chmod((tmp / "bin/codesign").c_str(), 0755);
    const std::string native = tmp / "in/native";
    writeFile(native + "/bin/helper", machOFile("arm64-executable"));
    chmod((native + "/bin/helper").c_str(), 0755);
    writeFile(native + "/libjni.dylib", machOFile("arm64-dylib"));
    writeFile(native + "/readme.txt", "not code");
    const Made m(tmp / "out", "Signed");
    const ProcessResult r =
        tool({"--jar", trainJar("ShippedData"), "--modules", "java.base", "--app-content", native,
              "--entitlements", VX_ENTITLEMENTS_PATH, m.root},
             "", {}, tmp / "bin");
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "vornalix-bundle: signed as -\n")) << r.out;

    // Each call's last word is the path signed, in the workspace where the bundle was made.
    std::vector<std::string> signedPaths;
    for (const std::string& line : splitLines(readFile(calls))) {
        const std::string path = line.substr(line.rfind(' ') + 1);
        signedPaths.push_back(path.substr(path.find("/Signed.app") + 1));
        const bool entitled = contains(line, "--entitlements " VX_ENTITLEMENTS_PATH " ");
        const bool executable = contains(path, "/bin/helper") || contains(path, "/MacOS/") ||
                                path.compare(path.size() - 4, 4, ".app") == 0;
        if (line.compare(0, 8, "--verify") != 0) {
            EXPECT_EQ(executable, entitled) << line;
        }
    }
    EXPECT_EQ((std::vector<std::string>{
                  "Signed.app/Contents/runtime",
                  "Signed.app/Contents/app/native/bin/helper",
                  "Signed.app/Contents/app/native/libjni.dylib",
                  "Signed.app/Contents/MacOS/Signed",
                  "Signed.app",
                  "Signed.app",
              }),
              signedPaths);
}

// A bundle that could not start is refused once the JDK is known, before anything is built, in
// one line; a failing jlink is one line too. The parent of OUT that the tool made goes again.
TEST_P(ToolE2E, RefusedWithTheJdk) {
    // A class compiled for the Java release after this JDK's.
    const std::string newer = tmp / "newer";
    std::string header("\xca\xfe\xba\xbe\0\0\0", 7);
    header.push_back(static_cast<char>(44 + feature + 1));
    writeFile(newer + "/classes/a/B.class", header);
    ASSERT_EQ(0, runProcess(GetParam() + "/bin/jar",
                            {"--create", "--file", newer + "/b.jar", "-C", newer + "/classes", "."})
                     .exitCode);
    // A jar whose manifest names a main class the launcher would expand.
    writeFile(newer + "/manifest.txt", "Main-Class: $APPDIR.Main\n");
    writeFile(newer + "/resources/readme.txt", "no classes\n");
    ASSERT_EQ(0, runProcess(GetParam() + "/bin/jar",
                            {"--create", "--file", newer + "/macro.jar", "--manifest",
                             newer + "/manifest.txt", "-C", newer + "/resources", "."})
                     .exitCode);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string error;
    };
    const std::string p = "vornalix-bundle: ";
    const std::vector<Case> cases = {
        {"main class in no jar and not in the JDK",
         {"--jar", jar("app.jar"), "--main", "vx.app.Missing"},
         p + "--main vx.app.Missing: no such class in the jars or the JDK's modules"},
        {"main class misspelt",
         {"--jar", jar("app.jar"), "--main", "vx.app.Mian"},
         p + "--main vx.app.Mian: no such class in the jars or the JDK's modules; did you mean "
             "vx.app.Main?"},
        {"main class without its package",
         {"--jar", jar("app.jar"), "--main", "Main"},
         p + "--main Main: no such class in the jars or the JDK's modules; did you mean "
             "vx.app.Main?"},
        {"main module in no module jar and not in the JDK",
         {"--module-jar", jar("mods/vx.app.jar"), "--main-module", "nope/x.Y"},
         p + "--main-module nope/x.Y: no module nope among the --module-jar files or the JDK's "
             "modules"},
        {"extra launcher whose class is nowhere",
         {"--jar", jar("main.jar"), "--jar", jar("lib.jar"), "--add-launcher",
          "name=Cli,main=no.such.Launcher"},
         p + "--add-launcher name=Cli,main=no.such.Launcher: main=no.such.Launcher: no such class "
             "in the jars or the JDK's modules"},
        {"extra launcher whose module is nowhere",
         {"--jar", jar("main.jar"), "--jar", jar("lib.jar"), "--add-launcher",
          "name=Cli,main-module=nosuchmodule"},
         p + "--add-launcher name=Cli,main-module=nosuchmodule: main-module=nosuchmodule: no "
             "module nosuchmodule among the --module-jar files or the JDK's modules"},
        {"extra launcher whose main jar names no class",
         {"--jar", jar("main.jar"), "--jar", jar("lib.jar"), "--add-launcher",
          "name=Cli,main-jar=lib.jar"},
         p + "--add-launcher name=Cli,main-jar=lib.jar: main-jar=lib.jar: its manifest names no "
             "Main-Class: give main=CLASS"},
        {"main jar whose manifest's class holds a macro",
         {"--jar", newer + "/macro.jar"},
         p + "--jar " + newer +
             "/macro.jar: its manifest's Main-Class $APPDIR.Main: the name holds the "
             "macro $APPDIR"},
        {"main jar whose manifest names no class",
         {"--jar", jar("app.jar")},
         p + "--jar " + jar("app.jar") + ": its manifest names no Main-Class: give --main CLASS"},
        {"class newer than the runtime",
         {"--jar", newer + "/b.jar", "--main", "a.B"},
         p + newer + "/b.jar: a/B.class is compiled for Java " + std::to_string(feature + 1) +
             ", newer than the runtime's Java " + std::to_string(feature)},
        {"module the JDK does not have",
         {"--jar", jar("main.jar"), "--add-modules", "no.such.module"},
         p + "--add-modules no.such.module: the JDK " + realPath(GetParam()) +
             " has no such module"},
        {"jlink that fails",
         {"--jar", jar("main.jar"), "--jar", jar("lib.jar"), "--modules",
          "java.base,no.such.module"},
         p + "jlink failed to make the runtime: Error: Module no.such.module not found"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        expectRefused(tc.args, tc.error);
    }
}

// OUT that appears while the tool runs is left as it is: the final move refuses it, and nothing
// of the run stays beside it.
TEST_P(ToolE2E, OutThatAppearsMeanwhile) {
    if (GetParam() != jdks().back()) {
        GTEST_SKIP() << "The tool's own handling, shown on one JDK";
    }
    const std::string parent = tmp / "out";
    const std::string out = parent + "/App.app";
    // The training runs wait for this file, which the test writes once OUT is there.
    const std::string go = tmp / "go";
    ToolRun run;
    run.args = {"--launcher", launcherPath(), "--jdk",     GetParam(),  "--jar",   jar("main.jar"),
                "--jar",      jar("lib.jar"), "--modules", "java.base", "--train", "--train-arg",
                "--await",    "--train-arg",  go,          out};
    ChildControl control;
    control.started = [&](pid_t pid, int& status) {
        bool exited = false;
        if (awaitTraining(pid, status, exited, parent, run.timeoutSeconds)) {
            writeFile(out + "/mine", "made meanwhile");
            writeFile(go, "");
        }
        return !exited;
    };
    const ProcessResult r = runTool(run, control);
    EXPECT_EQ(1, r.exitCode) << r.out << r.err;
    EXPECT_EQ("vornalix-bundle: " + out + " appeared while the bundle was made: left as it is\n",
              r.err);
    EXPECT_EQ(std::vector<std::string>{"App.app"}, listDir(parent));
    EXPECT_EQ(std::vector<std::string>{"mine"}, listDir(out));
}

// A live run's workspace is its own for a run started in another PID namespace too (a container
// beside it, where the live run's process id names nobody): that run is refused in one line, and
// the live one makes its bundle.
TEST_P(ToolE2E, LiveRunSurvivesAnotherPidNamespace) {
    if (GetParam() != jdks().back()) {
        GTEST_SKIP() << "The tool's own handling, shown on one JDK";
    }
    if (runProcess("/bin/sh", {"-c", "unshare --pid --fork --mount-proc true 2>/dev/null"})
            .exitCode != 0) {
        GTEST_SKIP() << "This machine does not let the test make a PID namespace (unshare --pid "
                        "--fork --mount-proc)";
    }
    const std::string parent = tmp / "out";
    const std::string out = parent + "/App.app";
    const std::string go = tmp / "go";
    const std::string unshare = tmp / "unshare";
    writeFile(unshare, "#!/bin/sh\nexec unshare --pid --fork --mount-proc \"$@\"\n");
    chmod(unshare.c_str(), 0755);
    ToolRun run;
    run.args = {"--launcher", launcherPath(), "--jdk",     GetParam(),  "--jar",   jar("main.jar"),
                "--jar",      jar("lib.jar"), "--modules", "java.base", "--train", "--train-arg",
                "--await",    "--train-arg",  go,          out};
    ProcessResult other;
    ChildControl control;
    control.started = [&](pid_t pid, int& status) {
        // The other run starts while this one's training run waits.
        bool exited = false;
        if (!awaitTraining(pid, status, exited, parent, run.timeoutSeconds)) {
            return !exited;
        }
        ToolRun second;
        second.args = {"--launcher", launcherPath(),  "--jdk",   GetParam(),
                       "--jar",      jar("main.jar"), "--jar",   jar("lib.jar"),
                       "--modules",  "java.base",     "--force", out};
        second.via = unshare;
        second.tmpDir = scratch;
        other = runTool(second);
        writeFile(go, "");
        return true;
    };
    const ProcessResult r = runTool(run, control);
    EXPECT_EQ(1, other.exitCode) << other.out << other.err;
    EXPECT_TRUE(
        std::regex_match(other.err, std::regex("vornalix-bundle: " + out +
                                               " is being made by another run \\(on .* since "
                                               ".*\\): left to it\n")))
        << other.err;
    EXPECT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_EQ("vornalix-bundle: made " + out + runsHere(), lastLine(r.out));
    EXPECT_EQ(std::vector<std::string>{"App.app"}, listDir(parent));
}

// A run stopped by SIGINT or SIGTERM while its training run sleeps leaves nothing at OUT or
// beside it, and ends the program it started.
TEST_P(ToolE2E, InterruptedRunLeavesNothing) {
    if (GetParam() != jdks().back()) {
        GTEST_SKIP() << "The tool's own handling, shown on one JDK";
    }
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        const std::string parent = tmp / ("signal-" + std::to_string(sig));
        makeDirs(parent);
        const std::string marker = "interrupted-" + std::to_string(sig);
        ToolRun run;
        run.args = {
            "--launcher", launcherPath(), "--jdk",     GetParam(),  "--jar",   jar("main.jar"),
            "--jar",      jar("lib.jar"), "--modules", "java.base", "--train", "--train-arg",
            "--sleep",    "--train-arg",  "100",       "--arg",     marker,    parent + "/App.app"};
        ChildControl control;
        bool signalled = false;
        control.started = [&](pid_t pid, int& status) {
            // The tool is signalled once its training run is under way, however long that took.
            bool exited = false;
            signalled = awaitTraining(pid, status, exited, parent, run.timeoutSeconds) &&
                        kill(pid, sig) == 0;
            return !exited;
        };
        const ProcessResult r = runTool(run, control);
        EXPECT_TRUE(signalled) << r.out << r.err;
        EXPECT_NE(0, r.exitCode);
        EXPECT_EQ(std::vector<std::string>{}, listDir(parent));
        EXPECT_TRUE(waitFor([&] { return !runningBelow(parent); })) << processes();
    }
}

// The command line as the JDK's tools have it: --version, @FILE argument files, --quiet, the
// exit statuses, and one progress line per phase with its time.
TEST_P(ToolE2E, CommandLineHabits) {
    if (GetParam() != jdks().back()) {
        GTEST_SKIP() << "The command line does not depend on the runtime: shown on one JDK";
    }
    const std::string args = tmp / "args/app.args";
    writeFile(args,
              "# the application's options\n"
              "--jar " +
                  jar("main.jar") + " --jar '" + jar("lib.jar") +
                  "'\n"
                  "--arg \"two words\" --arg 'it''s' --arg a#b  # not an argument\n"
                  "--modules java.base\n");
    writeFile(tmp / "args/open.args", "--arg 'no end\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after --launcher and --jdk
        int status;
        std::string out;  // the beginning of a line of the output; "" for no output at all
        std::string err;  // the error output
    };
    const std::string p = "vornalix-bundle: ";
    const Made made(tmp / "out", "Args");
    const Made quiet(tmp / "out", "Quiet");
    const std::vector<Case> cases = {
        {"the tool's version",
         {"--version"},
         0,
         std::string("vornalix-bundle ") + VX_TOOL_VERSION,
         ""},
        {"the help says the exit statuses",
         {"--help"},
         0,
         "Exit status: 0 when the bundle is made (or signed, or this text or the version",
         ""},
        {"options from a file", {"@" + args, made.root}, 0, p + "made " + made.root, ""},
        {"errors only", {"@" + args, "--quiet", quiet.root}, 0, "", ""},
        {"a file that is not there",
         {"@" + tmp / "args/none", made.root},
         1,
         "",
         p + "@" + tmp / "args/none" + ": cannot read: no such file\n"},
        {"a quote not closed",
         {"@" + tmp / "args/open.args", made.root},
         2,
         "",
         p + "@" + tmp / "args/open.args" + ": a quote ' not closed on its line\n"},
        {"a usage error", {"--bogus"}, 2, "", p + "unknown option: --bogus (see --help)\n"},
        {"a failure",
         {"--jar", tmp / "args/none.jar", tmp / "out/Fail.app"},
         1,
         "",
         p + "--jar " + tmp / "args/none.jar" + ": no such file\n"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const ProcessResult r = tool(tc.args);
        EXPECT_EQ(tc.status, r.exitCode) << r.out << r.err;
        EXPECT_EQ(tc.err, r.err);
        if (tc.out.empty()) {
            EXPECT_EQ("", r.out);
        } else {
            const std::vector<std::string> lines = splitLines(r.out);
            EXPECT_NE(lines.end(), std::find_if(lines.begin(), lines.end(),
                                                [&](const std::string& l) {
                                                    return l.compare(0, tc.out.size(), tc.out) == 0;
                                                }))
                << r.out;
        }
    }
    // The file's arguments, quotes and comments read as the JDK's tools read them.
    EXPECT_TRUE(contains(readFile(made.cfg), "arguments=two words\narguments=its\narguments=a#b\n"))
        << readFile(made.cfg);
    EXPECT_TRUE(fileExists(quiet.exe));

    // One line per phase, each with its time, the zip's and the image's too, and the bundle's
    // line last.
    ToolRun run;
    const std::string zip = tmp / "dist/args.zip";
    const std::string dmg = tmp / "dist/args.dmg";
    run.args = {"--launcher", launcherPath(),
                "--jdk",      GetParam(),
                "--jar",      jar("main.jar"),
                "--jar",      jar("lib.jar"),
                "--id",       "org.example.args",
                "--modules",  "java.base",
                "--force",    "--zip",
                zip,          "--dmg",
                dmg,          made.root};
    run.tmpDir = scratch;
    run.cwd = scratch;
    run.phaseTimes = true;
    const ProcessResult r = runTool(run);
    ASSERT_EQ(0, r.exitCode) << r.err;
    const std::vector<std::string> lines = splitLines(r.out);
    ASSERT_EQ(5u, lines.size()) << r.out;
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex("vornalix-bundle: runtime: java\\.base by jlink from JDK "
                             "[0-9][0-9.]*, modules not compressed \\([0-9]+\\.[0-9] "
                             "s\\)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(
        lines[1], std::regex("vornalix-bundle: (signed as - \\([0-9]+\\.[0-9] s\\)|not "
                             "signed: codesign is not on this system)")))
        << lines[1];
    EXPECT_TRUE(
        std::regex_match(lines[2], std::regex(p + "zip: " + zip + " \\([0-9]+\\.[0-9] s\\)")))
        << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3],
                                 std::regex(p + "disk image: " + dmg + " \\([0-9]+\\.[0-9] s\\)")))
        << lines[3];
    EXPECT_EQ(0u, lines[4].find(p + "made " + made.root + " for ")) << lines[4];
}

// A jar's manifest Class-Path is followed by the JVM from the jar's place, transitively: without
// --rewrite-class-path an entry that names a jar here which the bundle lacks is refused, all of
// them in one line; with it the jars reached are shipped and the manifests point at them, the
// same bytes on every run; an entry that names nothing anywhere is skipped with a line. A modular
// jar on the class path is no module. The main jar's Add-Opens reach a start on the class path as
// java -jar would apply them. A test each.
class ManifestClassPathAndStartAttributes : public ToolE2E {
protected:
    void SetUp() override {
        ToolE2E::SetUp();
        makeDirs(tmp / "shared");
        makeDirs(tmp / "empty");
        copyFile(jar("lib.jar"), elsewhere, false);
    }

    // The program's jar with a manifest of its own, built with this test's JDK, its classes from
    // `classes` (default: the program's) and `more`.
    std::string jarWith(const std::string& name, const std::string& manifest,
                        const std::string& classes = javaDir() + "/classes/app",
                        const std::string& more = "") {
        const std::string file = tmp / ("jars/" + name);
        makeDirs(tmp / "jars");
        writeFile(file + ".mf", manifest);
        std::vector<std::string> args = {"--create",   "--file", file,    "--manifest",
                                         file + ".mf", "-C",     classes, "."};
        if (!more.empty()) {
            args.insert(args.end(), {"-C", more, "."});
        }
        const ProcessResult made = runProcess(jdk() + "/bin/jar", args);
        EXPECT_EQ(0, made.exitCode) << made.err;
        return file;
    }

    // A jar whose Class-Path names `elsewhere`, the library, in a directory of its own, by its
    // absolute path.
    std::string absoluteJar() {
        return jarWith("absolute.jar", "Main-Class: vx.app.Main\nClass-Path: " + elsewhere + "\n");
    }

    const std::string elsewhere = tmp / "shared/lib.jar";
};

TEST_P(ManifestClassPathAndStartAttributes, EntriesThatLeadOutRefused) {
    const std::string absolute = absoluteJar();
    const std::string climbing =
        jarWith("climbing.jar", "Main-Class: vx.app.Main\nClass-Path: ../shared/lib.jar\n");
    // A signature file is what marks a jar as signed.
    writeFile(tmp / "signature/META-INF/KEY.SF", "Signature-Version: 1.0\n");
    const std::string signedJar =
        jarWith("signed.jar", "Main-Class: vx.app.Main\nClass-Path: " + elsewhere + "\n",
                javaDir() + "/classes/app", tmp / "signature");
    const std::string agent =
        jarWith("agent.jar", "Main-Class: vx.app.Main\nLauncher-Agent-Class: vx.app.Main\n");

    struct Refusal {
        const char* name;
        std::vector<std::string> args;
        std::string line;
    };
    const std::vector<Refusal> refusals = {
        {"entries that name the library here, absolute and climbing out, in one line",
         {"--jar", absolute, "--jar", climbing},
         "Class-Path entries of the jars' manifests name what java loads here and the bundle "
         "lacks: absolute.jar: " +
             elsewhere + ", climbing.jar: ../shared/lib.jar (" + elsewhere +
             "); --rewrite-class-path ships each jar they reach and points the manifests at it"},
        {"a jar reached under the name of another --jar",
         {"--rewrite-class-path", "--jar", absolute, "--jar", jar("lib.jar")},
         "--rewrite-class-path: the Class-Path entry " + elsewhere + " of " + absolute +
             ": Contents/app/lib.jar would also be the jar " + jar("lib.jar")},
        {"a rewrite of a signed jar",
         {"--rewrite-class-path", "--jar", signedJar},
         "--rewrite-class-path: " + signedJar + " is signed: its manifest's Class-Path (entry " +
             elsewhere + ") cannot be rewritten without breaking the signature"},
        {"an agent that only a start of the jar alone runs",
         {"--jar", agent, "--jar", jar("lib.jar")},
         "--jar " + agent +
             ": its manifest's Launcher-Agent-Class vx.app.Main is started only when the jar "
             "starts alone, which several --jar without --main do not: give it as the only --jar, "
             "its manifest's Class-Path naming the others"},
    };
    for (const Refusal& tc : refusals) {
        SCOPED_TRACE(tc.name);
        expectRefused(tc.args, "vornalix-bundle: " + tc.line);
    }
}

TEST_P(ManifestClassPathAndStartAttributes, FollowedAsTheJvmFollowsIt) {
    // app.jar names mid.jar beside it, which names the library by its absolute path and a jar
    // that is nowhere: the program needs the library only through that chain.
    const std::string absent = tmp / "absent/j3dcore.jar";
    const std::string mid =
        jarWith("mid.jar", "Class-Path: " + elsewhere + " " + absent + "\n", tmp / "empty");
    const std::string app = jarWith("app.jar", "Main-Class: vx.app.Main\nClass-Path: mid.jar\n");
    const std::string given = readFile(app) + readFile(mid);
    std::vector<std::string> zips, jars;
    for (const char* run : {"first", "second"}) {
        SCOPED_TRACE(run);
        const Made m(tmp / run, "Chain");
        const std::string zip = tmp / (std::string(run) + ".zip");
        const ProcessResult r =
            tool({"--rewrite-class-path", "--jar", app, "--modules", "java.base", "--id",
                  "com.example.chain", "--zip", zip, m.root});
        EXPECT_EQ(0, r.exitCode) << r.out << r.err;
        EXPECT_TRUE(contains(r.out,
                             "vornalix-bundle: Class-Path: the bundle ships the jars the "
                             "manifests reach: mid.jar (" +
                                 mid + "), lib.jar (" + elsewhere + ")\n"))
            << r.out;
        EXPECT_TRUE(contains(r.out,
                             "vornalix-bundle: Class-Path: dropped the entries that name "
                             "nothing here or in the bundle: mid.jar: " +
                                 absent + "\n"))
            << r.out;
        EXPECT_EQ((std::vector<std::string>{"Chain.cfg", "app.jar", "lib.jar", "mid.jar"}),
                  listDir(m.appDir));
        const ProcessResult manifest = runProcess(
            "/bin/sh", {"-c", "exec unzip -p \"$0\" META-INF/MANIFEST.MF", m.appDir + "/mid.jar"});
        EXPECT_TRUE(contains(manifest.out, "Class-Path: lib.jar\r\n")) << manifest.out;
        expectClean(start(m.exe));
        zips.push_back(readFile(zip));
        jars.push_back(readFile(m.appDir + "/app.jar") + readFile(m.appDir + "/mid.jar"));
    }
    EXPECT_TRUE(jars[0] == jars[1]) << "two runs on the same jars, two rewrites";
    // Java 17's own class-data archive differs from one dump to the next.
    if (feature >= 25) {
        EXPECT_TRUE(zips[0] == zips[1]) << "two runs on the same jars, two zips";
    }
    EXPECT_TRUE(given == readFile(app) + readFile(mid));
    // Without the option, every entry that would change what the bundle loads, in one line.
    expectRefused({"--jar", app},
                  "vornalix-bundle: Class-Path entries of the jars' manifests name what java loads "
                  "here and the bundle lacks: app.jar: mid.jar (" +
                      mid + "), mid.jar: " + elsewhere +
                      "; --rewrite-class-path ships each jar they reach and points the manifests "
                      "at it");
}

TEST_P(ManifestClassPathAndStartAttributes, AnEntryThatNamesNothingSkipped) {
    const std::string optional = jarWith(
        "optional.jar", "Main-Class: vx.app.Main\nClass-Path: lib.jar extras/optional.jar\n");
    // An entry that names nothing here or in the bundle: one line, and the bundle starts.
    const Made skipped(tmp / "skipped", "Optional");
    const ProcessResult r = tool({"--jar", optional, "--jar", jar("lib.jar"), skipped.root});
    expectMade(r, skipped);
    EXPECT_TRUE(contains(
        r.out,
        "vornalix-bundle: Class-Path entries that name nothing here or in the bundle, which the "
        "JVM skips: optional.jar: extras/optional.jar\n"))
        << r.out;
    expectClean(start(skipped.exe));
}

TEST_P(ManifestClassPathAndStartAttributes, ModularJarOnTheClassPath) {
    // Its descriptor requires a module that is nowhere; on the class path that does not apply,
    // and the runtime gets what its classes use.
    const Made m(tmp / "needy", "Needy");
    expectMade(tool({"--jar", trainJar("needy"), "--id", "com.example.needy", m.root}), m);
    EXPECT_TRUE(contains(runtimeModules(m.home), " java.sql ")) << runtimeModules(m.home);
    const ProcessResult run = start(m.exe);
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ("needy=0\n", run.out);
}

TEST_P(ManifestClassPathAndStartAttributes, AddOpensOfTheMainJar) {
    // The main jar opens java.lang; another jar beside it: the start on the class path gets it.
    // The runtime keeps the Japanese locale data only (and English, always).
    const std::string reaches = jarWith(
        "reaches.jar", "Main-Class: vx.train.ReachesInside\nAdd-Opens: java.base/java.lang\n",
        std::string(VX_TRAIN_JAVA_DIR) + "/classes/ReachesInside");
    const Made opened(tmp / "opened", "Opened");
    expectMade(tool({"--jar", reaches, "--jar", jar("lib.jar"), "--locales", "ja", opened.root}),
               opened);
    const ProcessResult locales =
        runProcess(opened.home + "/bin/java", {"-XshowSettings:locale", "-version"});
    EXPECT_TRUE(contains(locales.err, " ja_JP")) << locales.err;
    EXPECT_FALSE(contains(locales.err, " de_DE")) << locales.err;
    EXPECT_TRUE(contains(readFile(opened.cfg),
                         "java-options=--add-opens=java.base/java.lang=ALL-UNNAMED\n"))
        << readFile(opened.cfg);
    const ProcessResult run = start(opened.exe);
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ("reached=value\n", run.out);
}

INSTANTIATE_TEST_SUITE_P(Jdks, ManifestClassPathAndStartAttributes, ::testing::ValuesIn(jdks()),
                         javaHomeName);

INSTANTIATE_TEST_SUITE_P(Jdks, ToolE2E, ::testing::ValuesIn(jdks()), javaHomeName);

// The front end runs the tool with the runtime of an option --jdk of its own, never one named
// inside another option's value.
TEST(ToolFrontEnd, FindsItsRuntime) {
    if (toolPath().empty()) {
        GTEST_SKIP() << "No javac was found when the tests were configured: no tool was built";
    }
    TempDir tmp;
    // A runtime that says it was run, and fails.
    const std::string fake = tmp / "fake";
    writeFile(fake + "/release", "JAVA_VERSION=\"17.0.1\"\n");
    writeFile(fake + "/bin/java", "#!/bin/sh\necho 'the fake runtime ran'\nexit 3\n");
    chmod((fake + "/bin/java").c_str(), 0755);
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after --help
        bool fakeRuns;
    };
    const std::vector<Case> cases = {
        {"--jdk DIR", {"--jdk", fake}, true},
        {"--jdk=DIR", {"--jdk=" + fake}, true},
        {"the later --jdk", {"--jdk", "/nonexistent", "--jdk", fake}, true},
        {"--jdk=DIR as the value of --arg", {"--arg", "--jdk=" + fake}, false},
        {"--jdk as the value of --arg", {"--arg", "--jdk", fake}, false},
        {"--jdk as the value of --jvm-option=", {"--jvm-option=--jdk", fake}, false},
        {"--jdk=DIR as the value of --train-arg", {"--train-arg", "--jdk=" + fake}, false},
        {"--jdk=DIR after --", {"--", "--jdk=" + fake}, false},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        ToolRun run;
        run.args = tc.args;
        run.args.insert(run.args.begin(), "--help");
        const ProcessResult r = runTool(run);
        if (tc.fakeRuns) {
            EXPECT_EQ(3, r.exitCode);
            EXPECT_EQ("the fake runtime ran\n", r.out);
        } else {
            EXPECT_EQ(0, r.exitCode) << r.err;
            EXPECT_EQ(0u, r.out.find("usage: vornalix-bundle ")) << r.out;
        }
    }
}

// With neither --jdk nor JAVA_HOME, the front end runs java on PATH, else the first runtime of
// the places where JDKs are; the tool jlinks with the JDK that runs it.
TEST(ToolFrontEnd, RunsTheJdkItFinds) {
    const std::vector<std::string> found = jdks();
    if (toolPath().empty() || javaDir().empty() || found.front() == kNoJavaHome) {
        GTEST_SKIP() << "No tool, or no JDK with jlink";
    }
    if (fileExists("/usr/libexec/java_home")) {
        GTEST_SKIP() << "macOS's java_home chooses before PATH";
    }
    TempDir tmp;
    // The JDK the tool names: the one that lacks the module asked for.
    const auto jdkOf = [&](const std::string& path) {
        ToolRun run;
        run.args = {"--jar", javaDir() + "/main.jar", "--add-modules", "no.such",
                    tmp / "out/A.app"};
        run.env = {{"JAVA_HOME", ""}, {"PATH", path}};
        const ProcessResult r = runTool(run);
        EXPECT_EQ(1, r.exitCode) << r.err;
        static const std::regex said("--add-modules no.such: the JDK (.*) has no such module\n");
        std::smatch m;
        return std::regex_search(r.err, m, said) ? m[1].str() : "(none): " + r.err;
    };
    // PATH with what the front end runs besides java, and with one JDK's java.
    for (const char* tool : {"sed", "head"}) {
        const std::string real = fileExists(std::string("/bin/") + tool) ? "/bin/" : "/usr/bin/";
        makeSymlink(real + tool, tmp.path() + "/bare/" + tool);
        makeSymlink(real + tool, tmp.path() + "/java/" + tool);
    }
    const std::string placed = jdkOf(tmp / "bare");
    EXPECT_TRUE(std::find(found.begin(), found.end(), placed) != found.end()) << placed;
    // Another JDK, when there is one: PATH's comes before the places.
    const std::string onPath = found.front() == placed ? found.back() : found.front();
    makeSymlink(onPath + "/bin/java", tmp / "java/java");
    EXPECT_EQ(onPath, jdkOf(tmp / "java"));
}

// cmake --install into a temporary prefix; the installed tool, started through a link from
// elsewhere, finds the installed launcher and makes a bundle that runs.
TEST(ToolInstalled, MakesABundleThatRuns) {
    TempDir tmp;
    const std::string prefix = tmp / "prefix";
    ProcessResult installed =
        runProcess(VX_CMAKE_COMMAND, {"--install", binaryDir(), "--prefix", prefix});
    ASSERT_EQ(0, installed.exitCode) << installed.out << installed.err;
    for (const char* file :
         {"libexec/vornalix/vornalix-launcher", "share/vornalix/launcher.entitlements"}) {
        EXPECT_TRUE(fileExists(prefix + "/" + file)) << file;
    }
    EXPECT_EQ(0, access((prefix + "/libexec/vornalix/vornalix-launcher").c_str(), X_OK));
    if (toolPath().empty()) {
        GTEST_SKIP() << "No javac was found when the tests were configured: no tool was built";
    }
    EXPECT_TRUE(fileExists(prefix + "/share/vornalix/vornalix-bundle.jar"));
    EXPECT_EQ(0, access((prefix + "/bin/vornalix-bundle").c_str(), X_OK));
    {
        // Started by a relative path with CDPATH exported: its own directory all the same.
        ToolRun run;
        run.frontEnd = "bin/vornalix-bundle";
        run.cwd = prefix;
        run.args = {"--help"};
        run.env = {{"CDPATH", ".:/usr"}};
        const ProcessResult help = runTool(run);
        EXPECT_EQ(0, help.exitCode) << help.err;
        EXPECT_EQ("", help.err);
        EXPECT_EQ(0u, help.out.find("usage: vornalix-bundle ")) << help.out;
        // The start-up choices a packager makes: the runtime's compression, the splash made
        // from the icon, the levers that are options rather than defaults.
        for (const char* named :
             {"--compress zip-N", "--splash-from-icon", "-XX:TieredStopAtLevel=1",
              "-XX:+UseSerialGC", "-XX:-UsePerfData"}) {
            EXPECT_TRUE(contains(help.out, named)) << named;
        }
    }

    const std::vector<std::string> found = jdks();
    if (found.front() == kNoJavaHome || javaDir().empty()) {
        GTEST_SKIP() << "No JDK with jlink, or no javac when the tests were configured";
    }
    makeSymlink("../prefix/bin/vornalix-bundle", tmp / "links/vb");
    const Made m(tmp / "out", "Installed");
    ToolRun linked;
    linked.frontEnd = tmp / "links/vb";
    linked.args = {"--jdk", found.back(),           "--jar", javaDir() + "/main.jar",
                   "--jar", javaDir() + "/lib.jar", "--arg", "installed",
                   m.root};
    linked.tmpDir = tmp.path();
    const ProcessResult r = runTool(linked);
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_EQ("", r.err);

    const ProcessResult run = runProcess(m.exe, {}, quietEnv());
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ(kAppStderr, run.err);
    EXPECT_EQ(std::vector<std::string>{"installed"}, JavaOutput(run.out).args());
}

}  // namespace
