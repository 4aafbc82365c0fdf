// The bundle tool with a runtime used as it is (--runtime-image): a runtime jlinked here makes a
// bundle that starts; a macOS runtime makes a macOS bundle signed inside out by a stand-in
// codesign, or none at all when a signing step fails; --sign-only signs a bundle made elsewhere.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "JavaSupport.h"
#include "TestSupport.h"
#include "TreeListing.h"
#include "ToolSupport.h"

using namespace testsupport;

namespace {

const std::string kJavaDir = VX_TEST_JAVA_DIR;
const std::string kEntitlements = VX_ENTITLEMENTS_PATH;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A macOS runtime in the layout of a .jdk bundle: executables, libraries (one reached through
// a link as well) and files that are no Mach-O at all. With `universal`, each Mach-O file has an
// x86_64 slice beside the arm64 one (the libraries are executables then, which a runtime that is
// never run may have).
std::string macRuntime(const std::string& root, bool universal = false) {
    const std::string executable = universal ? "universal-executable" : "arm64-executable";
    const std::string dylib = universal ? "universal-executable" : "arm64-dylib";
    const std::string home = root + "/Contents/Home";
    writeFile(home + "/release", "JAVA_VERSION=\"25.0.1\"\nMODULES=\"java.base\"\n");
    writeFile(home + "/bin/java", machOFile(executable));
    chmod((home + "/bin/java").c_str(), 0755);
    writeFile(home + "/lib/libjli.dylib", machOFile(dylib));
    writeFile(home + "/lib/server/libjvm.dylib", machOFile(dylib));
    makeSymlink("server/libjvm.dylib", home + "/lib/libjvm.dylib");
    writeFile(home + "/lib/modules", "not a binary");
    return root;
}

// The start of an x86_64 ELF executable: a launcher for another system than macOS.
std::string elfLauncher(const std::string& path) {
    std::string f(
        "\x7f"
        "ELF\x02\x01\x01",
        7);
    f.resize(16, '\0');
    f += std::string("\x02\x00\x3e\x00", 4);
    f.resize(64, '\0');
    writeFile(path, f);
    chmod(path.c_str(), 0755);
    return path;
}

// A Mac runs an arm64 macOS runtime, so the tool would run the stand-in one there.
bool hostIsMac() {
    struct utsname u;
    return uname(&u) == 0 && std::string(u.sysname) == "Darwin";
}

// A universal launcher: the two slices of the cross build's, without their code.
std::string macLauncher(const std::string& path) {
    writeFile(path, machOFile("universal-executable"));
    chmod(path.c_str(), 0755);
    return path;
}

// A stand-in codesign in <dir> that records each call in <dir>/calls, one line per call with
// '|' before each argument, keeps the last entitlements it was given as <dir>/entitlements, and
// fails a call whose line holds `failOn` (when not empty).
std::string standinCodesign(const std::string& dir, const std::string& failOn = "") {
    const std::string calls = dir + "/calls";
    const std::string entitlements = dir + "/entitlements";
    std::string script = "#!/bin/sh\nline=''\nprev=''\nfor a; do\n  line=\"$line|$a\"\n";
    script += "  if [ \"$prev\" = --entitlements ]; then cp \"$a\" '" + entitlements + "'; fi\n";
    script += "  prev=$a\ndone\nprintf '%s\\n' \"$line\" >>'" + calls + "'\n";
    script += "fail='" + failOn + "'\n";
    script += "case $line in *\"$fail\"*) if [ -n \"$fail\" ]; then\n";
    script += "  echo 'codesign: stand-in refuses' >&2; exit 1; fi ;; esac\n";
    writeFile(dir + "/codesign", script);
    chmod((dir + "/codesign").c_str(), 0755);
    return calls;
}

// The recorded calls with every path to the bundle written APP.
std::vector<std::string> calls(const std::string& log) {
    std::vector<std::string> lines;
    for (const std::string& line : splitLines(readFile(log))) {
        lines.push_back(std::regex_replace(line, std::regex("\\|[^|]*/App\\.app"), "|APP"));
    }
    return lines;
}

// The options of each signing call: a real identity signs with a secure timestamp, which the
// notary service demands; an ad hoc signature cannot have one.
std::string signOptions(const std::string& id) {
    return std::string("|--force|--options|runtime") + (id == "-" ? "" : "|--timestamp") +
           "|--sign|" + id;
}

// The calls that sign a bundle from the inside out and verify it.
std::vector<std::string> insideOut(const std::string& id) {
    const std::string sign = signOptions(id);
    const std::string ent = "|--entitlements|" + kEntitlements;
    return {sign + ent + "|APP/Contents/runtime/Contents/Home/bin/java",
            sign + "|APP/Contents/runtime/Contents/Home/lib/libjli.dylib",
            sign + "|APP/Contents/runtime/Contents/Home/lib/server/libjvm.dylib",
            sign + "|APP/Contents/runtime",
            sign + ent + "|APP/Contents/MacOS/App",
            sign + ent + "|APP",
            "|--verify|--deep|--strict|APP"};
}

class RuntimeImageTool : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<std::string> homes = javaHomes({"bin/jlink", "bin/java"});
        if (homes.empty() || homes[0] == kNoJavaHome || kJavaDir.empty() || toolPath().empty()) {
            GTEST_SKIP() << "No JDK with jlink, no javac or no tool when the tests were configured";
        }
        jdk = homes.back();
        makeDirs(stubs);
    }

    // The tool with PATH holding the stand-in commands first; its JDK is JAVA_HOME.
    ProcessResult tool(const std::vector<std::string>& args, bool withStubs = true) {
        ToolRun run;
        run.args = args;
        run.standins = withStubs ? stubs : "";
        run.tmpDir = tmp.path();
        run.env = {{"JAVA_HOME", jdk}};
        return runTool(run);
    }

    std::vector<std::string> app() {
        return {"--jar",  kJavaDir + "/app.jar", "--jar", kJavaDir + "/lib.jar",
                "--main", "vx.app.Main"};
    }

    TempDir tmp;
    std::string stubs = tmp / "stubs";
    std::string jdk;
};

// A runtime jlinked here, given as it is: copied with its links, given its class-data archive,
// and the bundle starts, also after a move.
TEST_F(RuntimeImageTool, AHostRuntimeAsItIs) {
    const std::string image = tmp / "image";
    const ProcessResult linked =
        runProcess(jdk + "/bin/jlink", {"--add-modules", "java.base", "--output", image,
                                        "--strip-debug", "--no-header-files", "--no-man-pages"});
    ASSERT_EQ(0, linked.exitCode) << linked.err;
    const std::string root = tmp / "out/App.app";
    std::vector<std::string> args = app();
    args.insert(args.end(), {"--launcher", launcherPath(), "--runtime-image", image, root});
    const ProcessResult r = tool(args, false);
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, " runtime " + realPath(image) + " (Java ")) << r.out;
    const std::string home = root + "/Contents/runtime/Contents/Home";
    EXPECT_TRUE(fileExists(home + "/lib/server/classes.jsa"));
    EXPECT_EQ(readFile(image + "/release"), readFile(home + "/release"));

    const std::string moved = tmp / "moved/App.app";
    makeDirs(tmp / "moved");
    ASSERT_EQ(0, std::rename(root.c_str(), moved.c_str()));
    const ProcessResult started =
        runProcess(moved + "/Contents/MacOS/App", {}, quietJavaProcess(60));
    EXPECT_EQ(0, started.exitCode) << started.err;
    EXPECT_EQ("hello from lib", JavaOutput(started.out).value("greeting")) << started.out;
}

// A macOS runtime on this machine: a macOS bundle, signed inside out where codesign is, every
// step with the hardened runtime and each executable with the entitlements, then verified.
TEST_F(RuntimeImageTool, MacBundleSignedInsideOut) {
    if (hostIsMac()) {
        GTEST_SKIP() << "A Mac could run the stand-in macOS runtime";
    }
    const std::string log = standinCodesign(stubs);
    const std::string runtime = macRuntime(tmp / "Runtime.jdk");
    const std::string root = tmp / "out/App.app";
    std::vector<std::string> args = app();
    args.insert(args.end(), {"--launcher", macLauncher(tmp / "launcher"), "--runtime-image",
                             runtime, "--entitlements", kEntitlements, root});
    const ProcessResult r = tool(args);
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "vornalix-bundle: signed as -\n")) << r.out;
    EXPECT_EQ(insideOut("-"), calls(log));
    EXPECT_EQ(machOFile("arm64-executable"), readFile(root + "/Contents/MacOS/App"));
    EXPECT_EQ("vornalix-bundle: made " + root + " for macOS arm64 (signed as -, not trained)",
              splitLines(r.out).back());
    EXPECT_TRUE(
        contains(readFile(root + "/Contents/Info.plist"), "<key>LSMinimumSystemVersion</key>"));

    // A universal runtime where nothing signs: the result line says both and that it is unsigned.
    const std::string unsignedRoot = tmp / "unsigned/App.app";
    args = app();
    args.insert(args.end(), {"--launcher", macLauncher(tmp / "launcher"), "--runtime-image",
                             macRuntime(tmp / "Universal.jdk", true), "--entitlements",
                             kEntitlements, unsignedRoot});
    const ProcessResult u = tool(args, false);
    ASSERT_EQ(0, u.exitCode) << u.out << u.err;
    EXPECT_EQ("vornalix-bundle: made " + unsignedRoot +
                  " for macOS arm64, x86_64 (not signed, not trained)",
              splitLines(u.out).back());
}

// A macOS JDK as its vendor ships it, a .tar.gz of jdk-N.jdk: the bundle is the one its folder
// makes, the runtime unpacked into it alone, and the archive is left as it was.
TEST_F(RuntimeImageTool, MacBundleFromTheVendorsArchive) {
    if (hostIsMac()) {
        GTEST_SKIP() << "A Mac could run the stand-in macOS runtime";
    }
    const std::string folder = macRuntime(tmp / "jdk/jdk-25.0.1.jdk", true);
    makeDirs(folder + "/Contents/MacOS");
    makeSymlink("../Home/lib/libjli.dylib", folder + "/Contents/MacOS/libjli.dylib");
    const std::string archive = tmp / "jdk-25.0.1_macos-universal_bin.tar.gz";
    const ProcessResult packed = runProcess(
        "/bin/sh", {"-c", "tar -czf \"$0\" -C \"$1\" jdk-25.0.1.jdk", archive, tmp / "jdk"});
    ASSERT_EQ(0, packed.exitCode) << packed.err;
    const Untouched given({archive});

    std::map<std::string, std::string> bundles[2];
    const std::string runtimes[2] = {folder, archive};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(runtimes[i]);
        const std::string root = tmp / ("out" + std::to_string(i) + "/App.app");
        std::vector<std::string> args = app();
        args.insert(args.end(), {"--launcher", macLauncher(tmp / "launcher"), "--runtime-image",
                                 runtimes[i], root});
        const ProcessResult r = tool(args, false);
        ASSERT_EQ(0, r.exitCode) << r.out << r.err;
        EXPECT_TRUE(contains(r.out, " runtime " +
                                        (i == 0 ? realPath(folder) + "/Contents/Home" : archive) +
                                        " (Java 25.0.1), as it is ("))
            << r.out;
        EXPECT_EQ(
            "vornalix-bundle: made " + root + " for macOS arm64, x86_64 (not signed, not trained)",
            splitLines(r.out).back());
        bundles[i] = treeListing(root, Detail::kTimes);
    }
    EXPECT_EQ(bundles[0], bundles[1]);
    EXPECT_EQ("", given.changes());
}

// The runtime jlinked from a JDK's jmods given explicitly, by a jlink of their version that the
// tool finds itself (JAVA_HOME names another): the bundle starts. A jlink of another version is
// refused in a line that names both.
TEST_F(RuntimeImageTool, LinkedFromTheJmodsGiven) {
    const std::vector<std::string> withJmods = javaHomes({"jmods/java.base.jmod", "bin/jlink"});
    if (withJmods[0] == kNoJavaHome) {
        GTEST_SKIP() << "No JDK here ships its jmods";
    }
    const std::string owner = withJmods[0];
    const std::vector<std::string> all = javaHomes({"bin/jlink", "bin/java"});
    const std::string other = *std::find_if(all.rbegin(), all.rend(), [&](const std::string& h) {
        return realPath(h) != realPath(owner);
    });
    const std::string version = releaseValue(owner, "JAVA_VERSION");
    const std::string root = tmp / "out/App.app";
    std::vector<std::string> args = app();
    args.insert(args.end(), {"--launcher", launcherPath(), "--jmods", owner + "/jmods", root});
    ToolRun run;
    run.args = args;
    run.tmpDir = tmp.path();
    run.env = {{"JAVA_HOME", other}};
    const ProcessResult r = runTool(run);
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, " jmods " + realPath(owner + "/jmods") + " (Java " + version +
                                    ") with the jlink of JDK " + version + " " + realPath(owner)))
        << r.out;
    const ProcessResult started =
        runProcess(root + "/Contents/MacOS/App", {}, quietJavaProcess(60));
    EXPECT_EQ(0, started.exitCode) << started.err;
    EXPECT_EQ("hello from lib", JavaOutput(started.out).value("greeting")) << started.out;

    if (realPath(other) != realPath(owner) && releaseValue(other, "JAVA_VERSION") != version) {
        args = app();
        args.insert(args.end(), {"--launcher", launcherPath(), "--jmods", owner + "/jmods", "--jdk",
                                 other, tmp / "refused/App.app"});
        const ProcessResult refused = tool(args, false);
        EXPECT_EQ(1, refused.exitCode);
        EXPECT_TRUE(contains(refused.err, "are of Java " + version + ": jlink must be of Java " +
                                              version + ", and --jdk "))
            << refused.err;
        EXPECT_FALSE(fileExists(tmp / "refused"));
    }
}

// The jmods as their vendor ships them apart, a .tar.gz holding a jmods directory some levels
// down: unpacked within the archive's bounds, they link a runtime whose bundle starts.
TEST_F(RuntimeImageTool, LinkedFromAnArchiveOfJmods) {
    const std::vector<std::string> withJmods = javaHomes({"jmods/java.base.jmod", "bin/jlink"});
    if (withJmods[0] == kNoJavaHome) {
        GTEST_SKIP() << "No JDK here ships its jmods";
    }
    const std::string owner = withJmods[0];
    makeDirs(tmp / "pack/jdk-x/jmods");
    ASSERT_EQ(0, symlink((owner + "/jmods/java.base.jmod").c_str(),
                         (tmp / "pack/jdk-x/jmods/java.base.jmod").c_str()));
    const std::string archive = tmp / "jmods.tar.gz";
    ASSERT_EQ(0, runProcess("/bin/tar", {"-czhf", archive, "-C", tmp / "pack", "jdk-x"}).exitCode);
    const std::string root = tmp / "out/App.app";
    std::vector<std::string> args = app();
    args.insert(args.end(), {"--modules", "java.base", "--launcher", launcherPath(), "--jmods",
                             archive, "--jdk", owner, root});
    const ProcessResult r = tool(args, false);
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_EQ("java.base", releaseValue(root + "/Contents/runtime/Contents/Home", "MODULES"));
    const ProcessResult started =
        runProcess(root + "/Contents/MacOS/App", {}, quietJavaProcess(60));
    EXPECT_EQ(0, started.exitCode) << started.err;
    EXPECT_EQ("hello from lib", JavaOutput(started.out).value("greeting")) << started.out;
}

// A macOS JDK's jmods on Linux (a stand-in: JDK's own java.base, its native libraries replaced by
// a Mach-O launcher library, made a macOS module by jmod): a Mac bundle with only the modules the
// application needs, linked by this machine's jlink of their version, and never run.
TEST_F(RuntimeImageTool, MacRuntimeLinkedFromMacJmods) {
    const std::vector<std::string> withJmods = javaHomes({"jmods/java.base.jmod", "bin/jmod"});
    if (withJmods[0] == kNoJavaHome || hostIsMac()) {
        GTEST_SKIP() << "No JDK here ships its jmods, or a Mac could run the runtime";
    }
    const std::string owner = withJmods[0];
    const std::string jmods = tmp / "mac-jdk/jmods";
    writeFile(tmp / "libjli.dylib", machOFile("arm64-dylib"));
    const std::string script =
        "set -e; x=\"$1/x\"; \"$0/bin/jmod\" extract --dir \"$x\" \"$0/jmods/java.base.jmod\"; "
        "rm -rf \"$x/bin\"; find \"$x/lib\" -type f ! -name '*.jar' ! -name '*.cfg' ! -name "
        "'*.dat' "
        "! -name classlist ! -path '*/security/*' -delete; cp \"$1/libjli.dylib\" \"$x/lib/\"; "
        "mkdir -p \"$2\"; \"$0/bin/jmod\" create --class-path \"$x/classes\" --libs \"$x/lib\" "
        "--config \"$x/conf\" --legal-notices \"$x/legal\" --module-version \"$3\" "
        "--target-platform macos-aarch64 \"$2/java.base.jmod\"";
    const ProcessResult made = runProcess(
        "/bin/sh", {"-c", script, owner, tmp.path(), jmods, releaseValue(owner, "JAVA_VERSION")});
    ASSERT_EQ(0, made.exitCode) << made.out << made.err;

    const std::string root = tmp / "out/App.app";
    std::vector<std::string> args = app();
    args.insert(args.end(),
                {"--launcher", macLauncher(tmp / "launcher"), "--jmods", tmp / "mac-jdk", root});
    const ProcessResult r = tool(args, false);
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_TRUE(contains(r.out,
                         "vornalix-bundle: runtime: java.base by jlink from the macOS arm64 "
                         "jmods " +
                             realPath(jmods)))
        << r.out;
    EXPECT_TRUE(contains(r.out, "; nothing of it runs on this machine")) << r.out;
    EXPECT_EQ("vornalix-bundle: made " + root + " for macOS arm64 (not signed, not trained)",
              splitLines(r.out).back());
    const std::string home = root + "/Contents/runtime/Contents/Home";
    EXPECT_EQ(machOFile("arm64-dylib"), readFile(home + "/lib/libjli.dylib"));
    EXPECT_TRUE(fileExists(home + "/lib/modules"));
    EXPECT_FALSE(fileExists(home + "/lib/server/classes.jsa")) << "the runtime was run";
    EXPECT_EQ("java.base", releaseValue(home, "MODULES"));
    EXPECT_EQ(machOFile("arm64-executable"), readFile(root + "/Contents/MacOS/App"));

    args.back() = "--train";
    args.push_back(tmp / "trained/App.app");
    const ProcessResult trained = tool(args, false);
    EXPECT_EQ(1, trained.exitCode);
    EXPECT_TRUE(contains(trained.err, "--train: the runtime of the macOS arm64 jmods "))
        << trained.err;
}

// A signing step that fails ends the tool with one line and leaves nothing at OUT.
TEST_F(RuntimeImageTool, FailedSigningLeavesNothing) {
    if (hostIsMac()) {
        GTEST_SKIP() << "A Mac could run the stand-in macOS runtime";
    }
    const std::string log = standinCodesign(stubs, "/Contents/MacOS/App");
    std::vector<std::string> args = app();
    args.insert(args.end(), {"--launcher", macLauncher(tmp / "launcher"), "--runtime-image",
                             macRuntime(tmp / "Runtime.jdk"), "--entitlements", kEntitlements,
                             tmp / "out/App.app"});
    const ProcessResult r = tool(args);
    EXPECT_EQ(1, r.exitCode);
    EXPECT_EQ(1u, splitLines(r.err).size()) << r.err;
    EXPECT_TRUE(contains(r.err, "vornalix-bundle: codesign failed on ")) << r.err;
    EXPECT_TRUE(contains(r.err, "codesign: stand-in refuses")) << r.err;
    EXPECT_FALSE(fileExists(tmp / "out"));
    EXPECT_EQ(5u, calls(log).size());
}

// --sign-only signs a bundle made where codesign was not, in the same order, its extra launchers
// and shipped libraries too, with the identity given; where codesign is not it says so in one line;
// what is no bundle is refused.
TEST_F(RuntimeImageTool, SignOnly) {
    if (hostIsMac()) {
        GTEST_SKIP() << "A Mac could run the stand-in macOS runtime";
    }
    const std::string id = "Developer ID Application: Example (AB12CD34EF)";
    // With an extra launcher and shipped content that holds a library, signed before them.
    const std::string root = tmp / "out/App.app";
    writeFile(tmp / "native/libx.dylib", machOFile("arm64-dylib"));
    std::vector<std::string> args = app();
    args.insert(args.end(), {"--launcher", macLauncher(tmp / "launcher"), "--runtime-image",
                             macRuntime(tmp / "Runtime.jdk"), "--add-launcher", "name=Cli",
                             "--app-content", tmp / "native", root});
    const ProcessResult made = tool(args, false);
    ASSERT_EQ(0, made.exitCode) << made.err;
    EXPECT_TRUE(contains(made.out, "vornalix-bundle: not signed: ")) << made.out;
    std::vector<std::string> expected = insideOut(id);
    const std::string sign = signOptions(id);
    expected.insert(expected.begin() + 4,
                    {sign + "|APP/Contents/app/native/libx.dylib",
                     sign + "|--entitlements|" + kEntitlements + "|APP/Contents/MacOS/Cli"});

    const ProcessResult refused = tool({"--sign-only", "--sign", id, root}, false);
    EXPECT_EQ(1, refused.exitCode);
    EXPECT_EQ("vornalix-bundle: --sign-only " + root +
                  ": cannot sign here, codesign is not on this system (it comes with macOS)\n",
              refused.err);

    const std::string log = standinCodesign(stubs);
    const ProcessResult r =
        tool({"--sign-only", "--sign", id, "--entitlements", kEntitlements, root});
    EXPECT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ("vornalix-bundle: signed as " + id + "\n", r.out);
    EXPECT_EQ(expected, calls(log));

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string line;
        int status = 1;  // 2: a usage error
    };
    writeFile(tmp / "plain/file", "x");
    writeFile(tmp / "Other.app/Contents/Info.plist",
              "<plist><dict><key>CFBundlePackageType</key><string>APPL</string>"
              "<key>CFBundleExecutable</key><string>Other</string></dict></plist>");
    // Copies of the bundle whose signed directories lead elsewhere: a user's directory of
    // executables, a runtime outside; one with a link out among its files.
    const std::string userBin = tmp / "user/bin";
    copyFile(machOFile("arm64-executable"), userBin + "/tool", true);
    auto copyOf = [&](const std::string& name) {
        const std::string copy = tmp / name;
        EXPECT_EQ(0, runProcess("/bin/cp", {"-a", root, copy}).exitCode);
        return copy;
    };
    const std::string linkedMacOs = copyOf("LinkedMacOS.app");
    EXPECT_EQ(0,
              runProcess("/bin/cp", {"-a", linkedMacOs + "/Contents/MacOS/.", userBin}).exitCode);
    EXPECT_EQ(0, runProcess("/bin/rm", {"-r", linkedMacOs + "/Contents/MacOS"}).exitCode);
    makeSymlink(userBin, linkedMacOs + "/Contents/MacOS");
    const std::string linkedRuntime = copyOf("LinkedRuntime.app");
    EXPECT_EQ(
        0, std::rename((linkedRuntime + "/Contents/runtime").c_str(), (tmp / "runtime").c_str()));
    makeSymlink(tmp / "runtime", linkedRuntime + "/Contents/runtime");
    const std::string linkOut = copyOf("LinkOut.app");
    makeSymlink("../../../user/bin", linkOut + "/Contents/app/bin");
    const Untouched untouched({userBin, tmp / "runtime"});
    const std::vector<Case> cases = {
        {"a plain directory",
         {"--sign-only", tmp / "plain"},
         "--sign-only " + tmp / "plain" +
             ": not an application bundle (no file Contents/Info.plist)"},
        {"no launcher",
         {"--sign-only", tmp / "Other.app"},
         "--sign-only " + tmp / "Other.app" +
             ": not an application bundle (no executable file Contents/MacOS/Other, as its "
             "Info.plist's CFBundleExecutable names)"},
        {"a linked Contents/MacOS",
         {"--sign-only", linkedMacOs},
         "--sign-only " + linkedMacOs + ": not an application bundle (Contents/MacOS is a link)"},
        {"a linked runtime",
         {"--sign-only", linkedRuntime},
         "cannot sign LinkedRuntime.app: its Contents/runtime is a link, so its files are not "
         "the bundle's own"},
        {"a link that leads out",
         {"--sign-only", linkOut},
         "cannot sign LinkOut.app: the link Contents/app/bin -> ../../../user/bin leads out of "
         "the bundle"},
        {"an option of bundle making",
         {"--sign-only", "--jar", "x.jar", root},
         "--jar cannot be given with --sign-only (only --sign, --entitlements, --entitlement and "
         "--jdk)",
         2},
        {"no bundle", {"--sign-only"}, "--sign-only needs one bundle, Name.app (see --help)", 2},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const ProcessResult bad = tool(tc.args);
        EXPECT_EQ(tc.status, bad.exitCode);
        EXPECT_EQ("vornalix-bundle: " + tc.line + "\n", bad.err);
    }
    EXPECT_EQ(expected.size(), calls(log).size());
    EXPECT_EQ("", untouched.changes());

    // A bundle whose name looks like an option reaches codesign by its absolute path.
    const std::string dashed = copyOf("-x.app");
    ToolRun run;
    run.args = {"--sign-only", "--", "-x.app"};
    run.standins = stubs;
    run.cwd = tmp.path();
    run.env = {{"JAVA_HOME", jdk}};
    const ProcessResult signedDashed = runTool(run);
    EXPECT_EQ(0, signedDashed.exitCode) << signedDashed.err;
    const std::vector<std::string> dashedCalls = splitLines(readFile(log));
    ASSERT_LT(expected.size(), dashedCalls.size());
    for (size_t i = expected.size(); i < dashedCalls.size(); ++i) {
        const std::string& line = dashedCalls[i];
        EXPECT_EQ(tmp.path() + "/-x.app", line.substr(line.rfind('|') + 1, tmp.path().size() + 7))
            << line;
    }
    std::remove(log.c_str());

    // Entitlements added when the bundle was made are given again, merged into the launcher's.
    const ProcessResult added = tool({"--sign-only", "--entitlements", kEntitlements,
                                      "--entitlement", "com.apple.security.device.camera", root});
    EXPECT_EQ(0, added.exitCode) << added.err;
    const std::string merged = readFile(stubs + "/entitlements");
    EXPECT_TRUE(contains(merged, "<key>com.apple.security.device.camera</key>")) << merged;
    EXPECT_TRUE(contains(merged, "<key>com.apple.security.cs.allow-jit</key>")) << merged;
    const std::vector<std::string> all = calls(log);
    ASSERT_LE(2u, all.size());
    EXPECT_FALSE(contains(all[all.size() - 2], kEntitlements)) << all[all.size() - 2];
}

// What cannot make a bundle from a given runtime is refused in one line before anything is made.
TEST_F(RuntimeImageTool, RefusedBeforeAnythingIsMade) {
    if (hostIsMac()) {
        GTEST_SKIP() << "A Mac could run the stand-in macOS runtime";
    }
    const std::string runtime = macRuntime(tmp / "Runtime.jdk");
    const std::string launcher = macLauncher(tmp / "launcher");
    const std::string outside = tmp / "Outside.jdk";
    macRuntime(outside);
    writeFile(tmp / "secret", "not for the bundle");
    makeSymlink(tmp / "secret", outside + "/Contents/Home/lib/security.cfg");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string line;
        int status = 1;  // 2: a usage error
    };
    const std::vector<Case> cases = {
        {"training a runtime that cannot run here",
         {"--runtime-image", runtime, "--train"},
         "--train: the macOS arm64 runtime " + runtime +
             "/Contents/Home (Java 25.0.1) cannot run on this machine"},
        {"modules of a runtime used as it is",
         {"--runtime-image", runtime, "--modules", "java.base"},
         "--modules cannot be given with --runtime-image: that runtime is used as it is",
         2},
        {"a link out of the runtime",
         {"--runtime-image", outside},
         "the link lib/security.cfg -> " + tmp / "secret" + " leads outside the runtime"},
        {"a launcher for another system",
         {"--runtime-image", runtime, "--launcher", elfLauncher(tmp / "elf")},
         "--launcher " + tmp / "elf" + " (Linux x86_64) cannot start the macOS arm64 runtime " +
             runtime + "/Contents/Home (Java 25.0.1): give --launcher a macOS launcher"},
        {"a macOS launcher for the JDK's runtime",
         {},
         "--launcher " + launcher + " (macOS arm64, x86_64) cannot start the Linux "},
        {"a class only the runtime could have",
         {"--runtime-image", runtime, "--main", "java.lang.Object"},
         "--main java.lang.Object: no such class in the jars"},
        {"a signing identity where nothing signs",
         {"--runtime-image", runtime, "--sign", "Developer ID Application: Vornalix"},
         "--sign Developer ID Application: Vornalix: codesign is not on this system, so nothing "
         "can be "
         "signed here (sign the bundle on a Mac with --sign-only)"},
        {"locales of a runtime used as it is",
         {"--runtime-image", runtime, "--locales", "ja"},
         "--locales cannot be given with --runtime-image: that runtime is used as it is",
         2},
        {"compression of a runtime used as it is",
         {"--runtime-image", runtime, "--compress", "zip-6"},
         "--compress cannot be given with --runtime-image: that runtime is used as it is",
         2},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        std::vector<std::string> args = {"--jar", kJavaDir + "/app.jar", "--launcher", launcher};
        if (std::find(tc.args.begin(), tc.args.end(), "--main") == tc.args.end()) {
            args.insert(args.end(), {"--main", "vx.app.Main"});
        }
        args.insert(args.end(), tc.args.begin(), tc.args.end());
        args.push_back(tmp / "out/App.app");
        const ProcessResult r = tool(args);
        EXPECT_EQ(tc.status, r.exitCode);
        EXPECT_EQ(1u, splitLines(r.err).size()) << r.err;
        EXPECT_TRUE(contains(r.err, tc.line)) << r.err;
        EXPECT_FALSE(fileExists(tmp / "out"));
    }
}

}  // namespace
