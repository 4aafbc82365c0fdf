// The bundle tool's options for shipping an application, end to end: one run with an icon,
// document types, URL schemes, an extra launcher, property list keys, entitlements, a zip and
// notarization (stand-in codesign and xcrun on PATH), read back and started; disk images made
// here and read by independent readers, and made on a Mac by stand-in hdiutil, codesign and
// xcrun; what it refuses.
#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "JavaSupport.h"
#include "PlistCheck.h"
#include "TestSupport.h"
#include "TreeListing.h"
#include "ToolSupport.h"

using namespace testsupport;

namespace {

const std::string kJavaDir = VX_TEST_JAVA_DIR;
const std::string kCliJar = VX_TOOL_CLI_JAR;
const std::string kFixtureJava = VX_TOOL_FIXTURE_JAVA;
const std::string kFixtureClassPath = VX_TOOL_FIXTURE_CP;
const std::string kEntitlements = VX_ENTITLEMENTS_PATH;

// Records its calls, one line each, and a copy of each entitlements file it is given;
// --verify passes.
const char* const kCodesign =
    "#!/bin/sh\n"
    "dir=${0%/*}\n"
    "printf '%s\\n' \"$*\" >>\"$dir/codesign.calls\"\n"
    "prev=\n"
    "for a; do\n"
    "  if [ \"$prev\" = --entitlements ]; then\n"
    "    cp \"$a\" \"$dir/entitlements.$(wc -l <\"$dir/codesign.calls\" | tr -d ' ')\"\n"
    "  fi\n"
    "  prev=$a\n"
    "done\n";

// Accepts what it is given, unless the keychain profile is "rejected"; staples a ticket file.
const char* const kXcrun =
    "#!/bin/sh\n"
    "dir=${0%/*}\n"
    "printf '%s\\n' \"$*\" >>\"$dir/xcrun.calls\"\n"
    "case $1 in\n"
    "notarytool)\n"
    "  [ -f \"$3\" ] || { echo \"no file $3\"; exit 1; }\n"
    "  echo 'Submission ID received'\n"
    "  echo '  id: 5eed-0b3e'\n"
    "  if [ \"$5\" = rejected ]; then echo '  status: Invalid'; else echo '  status: Accepted'; "
    "fi\n"
    "  ;;\n"
    "stapler) echo ticket >\"$3/Contents/CodeResources\" ;;\n"
    "esac\n";

ProcessResult fixture(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"-cp", kFixtureClassPath,
                                    "vornalix.bundle.testing.ShippingFixture"};
    all.insert(all.end(), args.begin(), args.end());
    return runProcess(kFixtureJava, all, quietJavaProcess(120));
}

void standIn(const std::string& bin, const std::string& name, const char* script) {
    writeFile(bin + "/" + name, script);
    // The execute bit is needed: a PATH lookup passes over a plain file, and the tool would then
    // not find the command.
    chmod((bin + "/" + name).c_str(), 0755);
}

std::vector<std::string> linesOf(const std::string& file) {
    return fileExists(file) ? splitLines(readFile(file)) : std::vector<std::string>{};
}

// The names directly in a directory, sorted.
std::vector<std::string> topNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : treeListing(dir)) {
        // The listing maps relative paths to descriptions, and the root itself has the empty path.
        // From "", "App.app" and "App.app/Contents" just "App.app" is kept; the map's key order
        // makes the result sorted.
        if (!e.first.empty() && e.first.find('/') == std::string::npos) {
            names.push_back(e.first);
        }
    }
    return names;
}

bool onPath(const std::string& command) {
    // "command -v" is built into the shell, so it needs sh to run it. The name is pasted into the
    // script unquoted and must be a plain word.
    return runProcess("/bin/sh", {"-c", "command -v " + command}).exitCode == 0;
}

class ShippingE2E : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == kNoJavaHome) {
            GTEST_SKIP() << "No JDK with jlink in " << kJdkList;
        }
        if (kJavaDir.empty() || kCliJar.empty() || kFixtureJava.empty()) {
            GTEST_SKIP() << "No javac was found when the tests were configured";
        }
        if (javaFeatureVersion(GetParam()) < kJavaMin) {
            GTEST_SKIP() << "The test program is compiled for Java " << kJavaMin;
        }
        bin = tmp / "bin";
        makeDirs(bin);
        standIn(bin, "codesign", kCodesign);
        standIn(bin, "xcrun", kXcrun);
    }

    ProcessResult tool(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--launcher", launcherPath(),
                                        "--jdk",      GetParam(),
                                        "--jar",      kJavaDir + "/app.jar",
                                        "--jar",      kJavaDir + "/lib.jar",
                                        "--jar",      kCliJar,
                                        "--main",     "vx.app.Main"};
        all.insert(all.end(), args.begin(), args.end());
        ToolRun run;
        run.args = all;
        run.standins = bin;
        return runTool(run);
    }

    TempDir tmp;
    std::string bin;
};

// Everything a packager gives in one run; the bundle and its zip read back, the extra launcher
// started from a moved bundle.
TEST_P(ShippingE2E, OneRunWithEverything) {
    const std::string icon = tmp / "in/icon.png";
    const std::string docIcon = tmp / "in/doc.png";
    makeDirs(tmp / "in");
    ASSERT_EQ(0, fixture({"png", icon, "1024", "1024"}).exitCode);
    ASSERT_EQ(0, fixture({"png", docIcon, "512", "512"}).exitCode);
    const std::string app = tmp / "out/App.app";
    const std::string zip = tmp / "dist/App.zip";
    const ProcessResult r = tool(
        {"--id",
         "com.example.shipping",
         "--icon",
         icon,
         "--file-type",
         "ext=vxdoc,ext=vxd,name=Sample document,role=editor,mime=application/x-vxdoc,icon=" +
             docIcon,
         "--file-type",
         "ext=png,name=\"Images, raster\"",
         "--url-scheme",
         "vxapp",
         "--url-scheme",
         "vx-open",
         "--add-launcher",
         "name=Cli,main=vx.tool.cli.Cli,jvm-option=-Dapp.opt=cli $APPDIR,arg=--quiet,arg=\"a, b\"",
         "--category",
         "developer-tools",
         "--copyright",
         "\xc2\xa9 2026 Example & Co",
         "--ui-element",
         "--plist",
         "NSCameraUsageDescription=Scans documents.",
         "--plist",
         "NSMicrophoneUsageDescription=Records notes.",
         "--entitlement",
         "com.apple.security.device.camera",
         "--entitlement",
         "com.apple.security.device.audio-input",
         "--zip",
         zip,
         "--notarize",
         "shipping",
         app});
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_EQ("", r.err);
    const std::vector<std::string> said = splitLines(r.out);
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ("vornalix-bundle: zip: " + zip, said[said.size() - 2]) << r.out;
    EXPECT_EQ(0u, said.back().rfind("vornalix-bundle: made " + app + " for ", 0)) << r.out;

    // Info.plist, key by key.
    const std::string plistText = readFile(app + "/Contents/Info.plist");
    plistcheck::Plist plist = plistcheck::readPlist(plistText);
    ASSERT_TRUE(plist.ok) << plist.error << "\n" << plistText;
    plist.entries.erase("LSMinimumSystemVersion");  // the launcher's, checked elsewhere
    const std::string docs = "CFBundleDocumentTypes/";
    const std::string exported = "UTExportedTypeDeclarations/0/";
    const std::map<std::string, std::string> keys = {
        {"CFBundleDevelopmentRegion", "en"},
        {"CFBundleExecutable", "App"},
        {"CFBundleIdentifier", "com.example.shipping"},
        {"CFBundleInfoDictionaryVersion", "6.0"},
        {"CFBundleName", "App"},
        {"CFBundlePackageType", "APPL"},
        {"CFBundleShortVersionString", "1.0"},
        {"CFBundleVersion", "1.0"},
        {"NSHighResolutionCapable", "true"},
        {"CFBundleIconFile", "App.icns"},
        {"CFBundleDocumentTypes", "array of 2"},
        {docs + "0", "dict"},
        {docs + "0/CFBundleTypeName", "Sample document"},
        {docs + "0/CFBundleTypeRole", "Editor"},
        {docs + "0/LSItemContentTypes", "array of 1"},
        {docs + "0/LSItemContentTypes/0", "com.example.shipping.vxdoc"},
        {docs + "0/LSHandlerRank", "Owner"},
        {docs + "0/CFBundleTypeIconFile", "vxdoc.icns"},
        {docs + "1", "dict"},
        {docs + "1/CFBundleTypeName", "Images, raster"},
        {docs + "1/CFBundleTypeRole", "Viewer"},
        {docs + "1/LSItemContentTypes", "array of 1"},
        {docs + "1/LSItemContentTypes/0", "public.png"},
        {docs + "1/LSHandlerRank", "Alternate"},
        {"UTExportedTypeDeclarations", "array of 1"},
        {"UTExportedTypeDeclarations/0", "dict"},
        {exported + "UTTypeIdentifier", "com.example.shipping.vxdoc"},
        {exported + "UTTypeDescription", "Sample document"},
        {exported + "UTTypeConformsTo", "array of 1"},
        {exported + "UTTypeConformsTo/0", "public.data"},
        {exported + "UTTypeTagSpecification", "dict"},
        {exported + "UTTypeTagSpecification/public.filename-extension", "array of 2"},
        {exported + "UTTypeTagSpecification/public.filename-extension/0", "vxdoc"},
        {exported + "UTTypeTagSpecification/public.filename-extension/1", "vxd"},
        {exported + "UTTypeTagSpecification/public.mime-type", "array of 1"},
        {exported + "UTTypeTagSpecification/public.mime-type/0", "application/x-vxdoc"},
        {exported + "UTTypeIconFile", "vxdoc.icns"},
        {"CFBundleURLTypes", "array of 1"},
        {"CFBundleURLTypes/0", "dict"},
        {"CFBundleURLTypes/0/CFBundleURLName", "com.example.shipping"},
        {"CFBundleURLTypes/0/CFBundleURLSchemes", "array of 2"},
        {"CFBundleURLTypes/0/CFBundleURLSchemes/0", "vxapp"},
        {"CFBundleURLTypes/0/CFBundleURLSchemes/1", "vx-open"},
        {"LSApplicationCategoryType", "public.app-category.developer-tools"},
        {"NSHumanReadableCopyright", "\xc2\xa9 2026 Example & Co"},
        {"LSUIElement", "true"},
        {"NSCameraUsageDescription", "Scans documents."},
        {"NSMicrophoneUsageDescription", "Records notes."},
    };
    EXPECT_EQ(keys, plist.entries);

    // The icons, each entry a PNG of its size; nothing enlarged from the 512-pixel one.
    const std::string all =
        "icp4 16x16\nicp5 32x32\nicp6 64x64\nic07 128x128\nic08 256x256\nic09 512x512\n"
        "ic10 1024x1024\nic11 32x32\nic12 64x64\nic13 256x256\nic14 512x512\n";
    std::string without1024 = all;
    without1024.erase(without1024.find("ic10"), std::string("ic10 1024x1024\n").size());
    EXPECT_EQ(all, fixture({"icns", app + "/Contents/Resources/App.icns"}).out);
    EXPECT_EQ(without1024, fixture({"icns", app + "/Contents/Resources/vxdoc.icns"}).out);

    // Signing: the extra launcher before the main one, every entitlements file with the added keys.
    const std::vector<std::string> signs = linesOf(bin + "/codesign.calls");
    std::vector<std::string> signed_;
    for (const std::string& line : signs) {
        signed_.push_back(line.substr(line.rfind('/') + 1));
    }
    EXPECT_EQ((std::vector<std::string>{"runtime", "Cli", "App", "App.app", "App.app"}), signed_)
        << readFile(bin + "/codesign.calls");
    int entitlementFiles = 0;
    for (size_t i = 1; i <= signs.size(); ++i) {
        const std::string f = bin + "/entitlements." + std::to_string(i);
        if (!fileExists(f)) {
            continue;
        }
        ++entitlementFiles;
        const plistcheck::Plist e = plistcheck::readPlist(readFile(f));
        ASSERT_TRUE(e.ok) << e.error;
        EXPECT_EQ((std::map<std::string, std::string>{
                      {"com.apple.security.cs.allow-jit", "true"},
                      {"com.apple.security.cs.allow-unsigned-executable-memory", "true"},
                      {"com.apple.security.cs.disable-library-validation", "true"},
                      {"com.apple.security.cs.allow-dyld-environment-variables", "true"},
                      {"com.apple.security.device.camera", "true"},
                      {"com.apple.security.device.audio-input", "true"}}),
                  e.entries);
    }
    EXPECT_EQ(3, entitlementFiles);  // Cli, App and the bundle

    // Notarized: the zip submitted, the ticket stapled, and the zip made again with it.
    const std::vector<std::string> xcrun = linesOf(bin + "/xcrun.calls");
    ASSERT_EQ(2u, xcrun.size());
    EXPECT_EQ(0u, xcrun[0].rfind("notarytool submit /", 0)) << xcrun[0];
    EXPECT_TRUE(xcrun[0].find("/App.zip --keychain-profile shipping --wait") != std::string::npos)
        << xcrun[0];
    EXPECT_EQ(0u, xcrun[1].rfind("stapler staple /", 0)) << xcrun[1];
    EXPECT_EQ("ticket\n", readFile(app + "/Contents/CodeResources"));

    // The zip: unzip restores the bundle exactly; the same bundle zipped again, the same bytes.
    if (onPath("unzip")) {
        const std::string unzipped = tmp / "unzipped";
        makeDirs(unzipped);
        const ProcessResult u =
            runProcess("/bin/sh", {"-c", "exec unzip -q \"$0\" -d \"$1\"", zip, unzipped});
        ASSERT_EQ(0, u.exitCode) << u.out << u.err;
        EXPECT_EQ(std::vector<std::string>{"App.app"}, topNames(unzipped));
        EXPECT_EQ(treeListing(app), treeListing(unzipped + "/App.app"));  // links, modes, contents
    } else {
        ADD_FAILURE() << "no unzip on PATH: the zip is not unpacked";
    }
    ASSERT_EQ(0, fixture({"zip", app, tmp / "again.zip"}).exitCode);
    EXPECT_TRUE(readFile(zip) == readFile(tmp / "again.zip")) << "the same bundle, other bytes";

    // The extra launcher: its own configuration, and from a moved bundle its own entry point.
    EXPECT_EQ(
        "[Application]\n"
        "app.version=1.0\n"
        "app.classpath=$APPDIR/app.jar\n"
        "app.classpath=$APPDIR/lib.jar\n"
        "app.classpath=$APPDIR/cli.jar\n"
        "app.mainclass=vx.tool.cli.Cli\n"
        "\n"
        "[JavaOptions]\n"
        "java-options=-Dapp.opt=cli $APPDIR\n"
        "\n"
        "[ArgOptions]\n"
        "arguments=--quiet\n"
        "arguments=a, b\n",
        readFile(app + "/Contents/app/Cli.cfg"));
    makeDirs(tmp / "moved");
    const std::string moved = tmp / "moved/App.app";
    ASSERT_EQ(0, std::rename(app.c_str(), moved.c_str()));
    const ProcessResult cli = runProcess(moved + "/Contents/MacOS/Cli", {}, quietJavaProcess(120));
    EXPECT_EQ(0, cli.exitCode) << cli.err;
    EXPECT_EQ("", cli.err);
    const JavaOutput c(cli.out);
    EXPECT_EQ("cli", c.value("entry"));
    EXPECT_EQ((std::vector<std::string>{"--quiet", "a, b"}), c.args());
    EXPECT_EQ("cli " + moved + "/Contents/app", c.value("opt"));
    EXPECT_EQ(realPath(moved + "/Contents/runtime/Contents/Home"), realPath(c.value("java.home")));
    const ProcessResult main = runProcess(moved + "/Contents/MacOS/App", {}, quietJavaProcess(120));
    EXPECT_EQ(0, main.exitCode) << main.err;
    const JavaOutput m(main.out);
    EXPECT_EQ("", m.value("entry"));
    EXPECT_EQ("hello from lib", m.value("greeting"));
    EXPECT_EQ("null", m.value("opt"));
}

// A rejection: the service's verdict and where its reasons are, exit 1, nothing made. Without
// --zip the zip it submitted was a temporary one.
TEST_P(ShippingE2E, NotarizationRejected) {
    const std::string app = tmp / "out/App.app";
    const ProcessResult r = tool({"--modules", "java.base", "--notarize", "rejected", app});
    EXPECT_EQ(1, r.exitCode);
    EXPECT_EQ(
        "vornalix-bundle: notarization of App.zip failed: status: Invalid; the reasons: xcrun "
        "notarytool log 5eed-0b3e --keychain-profile rejected\n",
        r.err);
    // The directory out did not exist before the run, so the tool must not leave even the empty
    // parent behind.
    EXPECT_FALSE(fileExists(tmp / "out")) << "made " << r.out;
    const std::vector<std::string> calls = linesOf(bin + "/xcrun.calls");
    // One call means that nothing was stapled after the rejection. It is also a precondition for
    // taking calls[0] apart.
    ASSERT_EQ(1u, calls.size());
    // Cuts the path out of the logged line: it starts after the 18 characters of "notarytool
    // submit ", and its length is the position of " --keychain-profile" less those 18.
    const std::string submitted = calls[0].substr(
        std::string("notarytool submit ").size(),
        calls[0].find(" --keychain-profile") - std::string("notarytool submit ").size());
    EXPECT_FALSE(fileExists(submitted)) << submitted;
}

// Runs the suite once for each JDK home that has both jlink, which builds the runtime, and java.
// The last argument turns the home into a readable test name.
INSTANTIATE_TEST_SUITE_P(Jdks, ShippingE2E,
                         ::testing::ValuesIn(javaHomes({"bin/jlink", "bin/java"})), javaHomeName);

// Every refusal of the shipping options: one line, exit 1, nothing made, before any JDK work. The
// inputs below a directory: its paths, and make() to write them.
struct ShippingInputs {
    struct Case {
        std::vector<std::string> args;
        std::string error;
        int status = 1;  // 2: options that do not go together
    };

    explicit ShippingInputs(const std::string& root)
        : tmp{root}, out(tmp / "out/App.app"), jar(tmp / "in/app.jar"), in(tmp / "in/") {}

    void make() const {
        writeFile(jar, std::string("PK\5\6", 4) + std::string(18, '\0'));
        ASSERT_EQ(0, fixture({"png", in + "wide.png", "700", "600", in + "small.png", "8", "8",
                              in + "icon.png", "512", "512"})
                         .exitCode);
        writeFile(in + "notes.txt", "not an image\n");
        // A few bytes that claim 16000x16000 pixels; a file over 2 GB (sparse) that starts as a
        // PNG.
        const std::string pngHead = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
        writeFile(in + "huge.png",
                  pngHead + std::string("\0\0\x3e\x80\0\0\x3e\x80\x08\x06\0\0\0", 13));
        writeFile(in + "heavy.png", pngHead);
        ASSERT_EQ(0, truncate((in + "heavy.png").c_str(), 2200000000));
        // Entitlements that are no property list.
        writeFile(in + "notes.entitlements", "<plist><dict><key>a</key></dict></plist>");
        writeFile(tmp / "out/Old.zip", "");
        makeDirs(tmp / "out/Dir.zip");
    }

    // The refusals, each of the option its arguments start with.
    std::vector<Case> cases() const;

    PathsBelow tmp;
    std::string out, jar, in;
};

std::vector<ShippingInputs::Case> ShippingInputs::cases() const {
    return {
        {{"--icon", in + "missing.png"}, "--icon " + in + "missing.png: no such file"},
        {{"--icon", in + "notes.txt"},
         "--icon " + in + "notes.txt: not a PNG image or an .icns file"},
        {{"--icon", in + "wide.png"},
         "--icon " + in + "wide.png: the image is 700x600 pixels; an icon must be square"},
        {{"--icon", in + "small.png"},
         "--icon " + in +
             "small.png: the image is 8x8 pixels; an icon needs at least "
             "16x16 (1024x1024 is best)"},
        {{"--icon", in + "huge.png"},
         "--icon " + in + "huge.png: the image is 16000x16000 pixels; at most 4096x4096 is taken"},
        {{"--icon", in + "heavy.png"},
         "--icon " + in + "heavy.png: 2200000000 bytes; at most 64 MiB is taken"},
        {{"--file-type", "ext=a\xef\xbf\xbe,name=A"},
         "--file-type ext=a\xef\xbf\xbe,name=A: extension \"a\xef\xbf\xbe\" holds characters XML "
         "forbids"},
        {{"--file-type", "ext=caf\xc3\xa9,name=A", "--file-type", "ext=cafe\xcc\x81,name=B"},
         "--file-type ext=cafe\xcc\x81,name=B: extension \"cafe\xcc\x81\" is declared already by "
         "--file-type ext=caf\xc3\xa9,name=A"},
        {{"--file-type", "ext=a,nme=A"},
         "--file-type ext=a,nme=A: unknown key \"nme\" (known: ext, icon, mime, name, role)"},
        {{"--file-type", "name=A"}, "--file-type name=A: no \"ext=\" field"},
        {{"--file-type", "ext=a"}, "--file-type ext=a: no \"name=\" field"},
        {{"--file-type", "ext=.a,name=A"},
         "--file-type ext=.a,name=A: extension \".a\": give it without the dot, and with no path "
         "separator"},
        {{"--file-type", "ext=a/b,name=A"},
         "--file-type ext=a/b,name=A: extension \"a/b\": give it without the dot, and with no "
         "path separator"},
        {{"--file-type", "ext=a,name=A,icon=" + in + "small.png"},
         "--file-type ext=a,name=A,icon=" + in + "small.png: icon " + in +
             "small.png: the image is 8x8 pixels; an icon needs at least 16x16 (1024x1024 "
             "is best)"},
        {{"--url-scheme", "vx app"},
         "--url-scheme vx app: not a URL scheme (a letter, then letters, digits, '+', '-' or "
         "'.'; no ':')"},
        {{"--add-launcher", "name=app"},
         "--add-launcher name=app: Contents/MacOS/app would also be the application's own launcher "
         "(App: a Mac's file names ignore case)"},
        {{"--add-launcher", "name=Cli", "--add-launcher", "name=cli,arg=x"},
         "--add-launcher name=cli,arg=x: Contents/MacOS/cli would also be --add-launcher name=Cli "
         "(Cli: a Mac's file names ignore case)"},
        {{"--add-launcher", "name=My\\Cli"},
         "--add-launcher name=My\\Cli: name \"My\\Cli\" is not a plain file name"},
        {{"--add-launcher", "name=Cli,main=not a class!"},
         "--add-launcher name=Cli,main=not a class!: main=not a class! is not a class name"},
        {{"--add-launcher", "name=Cli,main=$APPDIR.Main"},
         "--add-launcher name=Cli,main=$APPDIR.Main: the name holds the macro $APPDIR"},
        // What a name holds reaches the terminal escaped.
        {{"--add-launcher", "name=\x1b[2J\x1b]0;x\x07"},
         "--add-launcher name=\\x1b[2J\\x1b]0;x\\x07: name \"\\x1b[2J\\x1b]0;x\\x07\" is not a "
         "plain "
         "file name"},
        {{"--add-launcher", "name=../Cli"},
         "--add-launcher name=../Cli: name \"../Cli\" is not a plain file name"},
        {{"--add-launcher", "name=Cli,main-jar=other.jar"},
         "--add-launcher name=Cli,main-jar=other.jar: main-jar=other.jar is not one of the --jar "
         "files"},
        {{"--category", "games-and-more"},
         "--category games-and-more: not one of Apple's categories (public.app-category.business, "
         "...developer-tools, ...games, ...utilities, ...)"},
        {{"--plist", "CFBundleIdentifier=x"},
         "--plist CFBundleIdentifier=x: the tool writes CFBundleIdentifier itself"},
        {{"--plist", "LSUIElement=1"},
         "--plist LSUIElement=1: the tool writes LSUIElement itself (set it with --ui-element)"},
        {{"--plist", "NSCameraUsageDescription"},
         "--plist NSCameraUsageDescription: give KEY=VALUE"},
        {{"--copyright", "a\x01z"}, "--copyright a\\x01z: must not contain control characters"},
        {{"--plist", "LSEnvironment=JAVA_TOOL_OPTIONS=-Xmx1g"},
         "--plist LSEnvironment=JAVA_TOOL_OPTIONS=-Xmx1g: macOS reads LSEnvironment as a "
         "dictionary, "
         "and --plist writes strings"},
        {{"--plist", "LSBackgroundOnly=false"},
         "--plist LSBackgroundOnly=false: macOS reads LSBackgroundOnly as a Boolean, and --plist "
         "writes strings"},
        {{"--entitlements", in + "notes.entitlements"},
         "the entitlements " + in +
             "notes.entitlements are not a property list: key a has no value"},
        {{"--entitlement", "camera"},
         "--entitlement camera: not an entitlement name (such as "
         "com.apple.security.device.camera)"},
        {{"--zip", tmp / "out/Old.zip"},
         "--zip " + tmp.path() + "/out/Old.zip already exists (--force replaces it)"},
        {{"--zip", tmp / "out/Dir.zip"}, "--zip " + tmp.path() + "/out/Dir.zip: a directory"},
        {{"--zip", out + "/App.zip"},
         "--zip " + out + "/App.zip: it lies inside the bundle " + out},
        {{"--zip", out}, "--zip " + out + ": it is the bundle " + out},
        {{"--zip", in + "icon.png", "--icon", in + "icon.png", "--force"},
         "--zip " + in + "icon.png: it is --icon " + in + "icon.png, which the tool never writes"},
        {{"--zip", in + "icon.png", "--file-type", "ext=a,name=A,icon=" + in + "icon.png",
          "--force"},
         "--zip " + in + "icon.png: it is --file-type ext=a,name=A,icon=" + in +
             "icon.png, which the tool never writes"},
        {{"--notarize", "profile"},
         "--notarize needs macOS with the Xcode command-line tools: there is no xcrun on PATH"},
        {{"--dmg", tmp / "out/Old.zip"},
         "--dmg " + tmp.path() + "/out/Old.zip already exists (--force replaces it)"},
        {{"--dmg", tmp / "out/Dir.zip"}, "--dmg " + tmp.path() + "/out/Dir.zip: a directory"},
        {{"--dmg", out + "/App.dmg"},
         "--dmg " + out + "/App.dmg: it lies inside the bundle " + out},
        {{"--zip", tmp / "out/App.zip", "--dmg", tmp / "out/App.zip"},
         "--dmg " + tmp.path() + "/out/App.zip: the file of --zip too",
         2},
        {{"--dmg-volume", "App"}, "--dmg-volume needs --dmg", 2},
        {{"--dmg", tmp / "out/App.dmg", "--dmg-volume", "A/B"},
         "--dmg-volume A/B: a volume name is not empty and holds no '/' or ':'"},
    };
}

// The options whose refusals are a test each, in the order of the rows.
std::vector<std::string> refusedOptions() {
    std::vector<std::string> options;
    for (const ShippingInputs::Case& c : ShippingInputs("/listed").cases()) {
        if (std::find(options.begin(), options.end(), c.args.at(0)) == options.end()) {
            options.push_back(c.args.at(0));
        }
    }
    return options;
}

// The refusals of one option: a test each.
class ShippingBadInput : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (toolPath().empty() || kFixtureJava.empty()) {
            GTEST_SKIP() << "No javac was found when the tests were configured: no tool was built";
        }
        inputs.make();
    }

    TempDir tmp;
    const ShippingInputs inputs{tmp.path()};
};

TEST_P(ShippingBadInput, OneLineAndNothingMade) {
    const std::string p = "vornalix-bundle: ";
    for (const ShippingInputs::Case& tc : inputs.cases()) {
        if (tc.args.at(0) != GetParam()) {
            continue;
        }
        SCOPED_TRACE(tc.error);
        // No xcrun on PATH.
        ToolRun run;
        run.args = {"--launcher", launcherPath(),  "--jar",
                    inputs.jar,   "--main-module", "java.base"};
        run.args.insert(run.args.end(), tc.args.begin(), tc.args.end());
        run.args.push_back(inputs.out);
        const Untouched untouched({tmp.path()});
        const ProcessResult r = runTool(run);
        EXPECT_EQ(tc.status, r.exitCode);
        EXPECT_EQ(p + tc.error + "\n", r.err);
        EXPECT_EQ("", r.out);
        EXPECT_EQ((std::vector<std::string>{"Dir.zip", "Old.zip"}), topNames(tmp / "out"));
        EXPECT_EQ("", untouched.changes());
    }
}

INSTANTIATE_TEST_SUITE_P(Options, ShippingBadInput, ::testing::ValuesIn(refusedOptions()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return testName(info.param);
                         });

// --- Disk images ----------------------------------------------------------------------------

// Records each call as "hdiutil ARGS" in calls beside it, what the folder it images holds in
// folder, and writes the image; fails when the volume name is "busy".
const char* const kHdiutil =
    "#!/bin/sh\n"
    "dir=${0%/*}\n"
    "printf 'hdiutil %s\\n' \"$*\" >>\"$dir/calls\"\n"
    "[ \"$5\" = busy ] && { echo 'hdiutil: create failed - Resource busy' >&2; exit 1; }\n"
    "for f in \"$3\"/*; do\n"
    "  if [ -L \"$f\" ]; then echo \"l ${f##*/} -> $(readlink \"$f\")\"; else echo \"d ${f##*/}\"; "
    "fi\n"
    "done >\"$dir/folder\"\n"
    "printf 'image of %s\\n' \"$5\" >\"${10}\"\n";

// The stand-ins of a Mac: codesign and xcrun record their calls in the same file as hdiutil, in
// order; xcrun staples a ticket into a bundle or onto the end of an image.
const char* const kMacCodesign =
    "#!/bin/sh\n"
    "printf 'codesign %s\\n' \"$*\" >>\"${0%/*}/calls\"\n";
const char* const kMacXcrun =
    "#!/bin/sh\n"
    "printf 'xcrun %s\\n' \"$*\" >>\"${0%/*}/calls\"\n"
    "case $1 in\n"
    "notarytool) echo '  id: d15c-0b3e'; echo '  status: Accepted' ;;\n"
    "stapler) if [ -d \"$3\" ]; then echo ticket >\"$3/Contents/CodeResources\"; "
    "else echo ticket >>\"$3\"; fi ;;\n"
    "esac\n";

// Pseudo-random bytes that no compressor shrinks, the same each run.
std::string noise(size_t size) {
    std::string s(size, '\0');
    // The start value must not be zero: shifts and exclusive-ors of zero give zero again, and the
    // "noise" would be a run of zeros that compresses to almost nothing.
    uint32_t x = 0x9e3779b9u;
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Takes the top eight of the 32 bits, so one step of the generator yields one byte.
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// A reader's command line, `args` as $0, $1...: its exit status and output.
ProcessResult reader(const std::string& script, const std::vector<std::string>& args) {
    // With "sh -c", the first argument after the script is $0, not $1, which is why the scripts
    // here start counting at zero. They quote "$0" and "$1", so paths with spaces stay whole.
    std::vector<std::string> all = {"-c", script};
    all.insert(all.end(), args.begin(), args.end());
    ProcessOptions options;
    options.timeoutSeconds = 240;
    return runProcess("/bin/sh", all, options);
}

class DiskImageE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (kJavaDir.empty() || kFixtureJava.empty()) {
            GTEST_SKIP() << "No javac was found when the tests were configured";
        }
        bin = tmp / "bin";
        makeDirs(bin);
        // Writes the runtime and the launcher that tool() passes on. A fatal failure in SetUp
        // keeps the test body from running without them.
        ASSERT_EQ(0, fixture({"macos", runtime, launcher}).exitCode);
    }

    // A bundle of the stand-in macOS runtime, and of `extra`.
    ProcessResult tool(const std::vector<std::string>& extra) {
        std::vector<std::string> all = {
            "--launcher",  launcher,     "--runtime-image",     runtime, "--entitlements",
            kEntitlements, "--jar",      kJavaDir + "/app.jar", "--jar", kJavaDir + "/lib.jar",
            "--main",      "vx.app.Main"};
        all.insert(all.end(), extra.begin(), extra.end());
        ToolRun run;
        run.args = all;
        run.standins = bin;
        return runTool(run);
    }

    TempDir tmp;
    std::string bin;
    // Members are initialized in the order they are declared, so this and launcher must stay below
    // tmp, whose path they use.
    const std::string runtime = tmp / "Runtime.jdk";
    const std::string launcher = tmp / "launcher";
};

// Made here, by the tool itself: 7z extracts the bundle from the image with its modes, links and
// contents beside the link to /Applications; dmg2img unwraps the very file system the tool
// writes, whose Rock Ridge tree bsdtar restores with every time, isoinfo lists and xorriso
// accepts; the same bundle, and a second run on the same inputs, give the same bytes.
TEST_F(DiskImageE2E, MadeHereReadByOthers) {
    // Shipped content with what a file system can get wrong: directories deeper than ISO 9660's
    // eight levels, UTF-8 and long names, names that clash as 8.3 names, modes, links, an empty
    // file, zeros and noise larger than a chunk.
    const std::string data = tmp / "content/data";
    writeFile(data + "/d1/d2/d3/d4/d5/d6/d7/d8/d9/deep.txt", "deep\n");
    writeFile(data +
                  "/Gr\xc3\xbc\xc3\x9f"
                  "e, \xe4\xb8\x96\xe7\x95\x8c.txt",
              "utf-8\n");
    writeFile(data + "/" + std::string(130, 'n') + ".properties", "long\n");
    for (const char* name :
         {"libjli.dylib", "libjli.dyl", "libjli.dylib.1", "libjli_dylib", "libjli+dylib"}) {
        writeFile(data + "/" + name, name);
    }
    writeFile(data + "/empty", "");
    writeFile(data + "/zeros", std::string(2 << 20, '\0'));
    writeFile(data + "/noise.bin", noise(5 << 19));
    chmod((data + "/noise.bin").c_str(), 0600);
    writeFile(data + "/run.sh", "#!/bin/sh\n");
    chmod((data + "/run.sh").c_str(), 0755);
    writeFile(data + "/private/key", "k");
    chmod((data + "/private").c_str(), 0750);
    makeSymlink("d1/d2", data + "/shortcut");
    makeSymlink("../data/empty", data + "/up");

    const std::string app = tmp / "out/App.app";
    const std::string dmg = tmp / "dist/App.dmg";
    const ProcessResult r = tool({"--app-content", data, "--dmg", dmg, app});
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    const std::vector<std::string> said = splitLines(r.out);
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ("vornalix-bundle: disk image: " + dmg, said[said.size() - 2]) << r.out;
    EXPECT_EQ(0u, said.back().rfind("vornalix-bundle: made " + app + " for ", 0)) << r.out;
    for (const char* command : {"7z", "dmg2img", "bsdtar", "isoinfo", "xorriso"}) {
        if (!onPath(command)) {
            ADD_FAILURE() << command
                          << " is not on PATH (.ci/run installs it): the image is not read";
            return;
        }
    }
    const std::map<std::string, std::string> bundle = treeListing(app);

    const std::string by7z = tmp / "7z";
    const ProcessResult x = reader("exec 7z x -snld -o\"$1\" \"$0\" >/dev/null", {dmg, by7z});
    ASSERT_EQ(0, x.exitCode) << x.out << x.err;
    EXPECT_EQ((std::vector<std::string>{"App.app", "Applications"}), topNames(by7z));
    EXPECT_EQ(bundle, treeListing(by7z + "/App.app"));
    // 7z keeps links to absolute paths inside where it extracts; its listing has the link as it is.
    const ProcessResult listed = reader("exec 7z l -slt \"$0\"", {dmg});
    EXPECT_NE(std::string::npos,
              listed.out.find("Path = Applications\nFolder = -\nSize = 0\nPacked Size = 0\n"))
        << listed.out;
    EXPECT_NE(std::string::npos, listed.out.find("Symbolic Link = /Applications\n"));
    const ProcessResult tested = reader("exec 7z t \"$0\" 2>&1", {dmg});
    EXPECT_EQ(0, tested.exitCode) << tested.out;
    EXPECT_EQ(std::string::npos, tested.out.find("WARNING")) << tested.out;

    const std::string unwrapped = tmp / "unwrapped.iso";
    const ProcessResult d = reader("exec dmg2img -s -i \"$0\" -o \"$1\"", {dmg, unwrapped});
    ASSERT_EQ(0, d.exitCode) << d.out << d.err;
    ASSERT_EQ(0, fixture({"iso", app, tmp / "tool.iso", "App"}).exitCode);
    EXPECT_TRUE(readFile(unwrapped) == readFile(tmp / "tool.iso"))
        << "dmg2img's image is not the tool's";

    const std::string byBsdtar = tmp / "bsdtar";
    makeDirs(byBsdtar);
    const ProcessResult b = reader("exec bsdtar -xpf \"$0\" -C \"$1\"", {unwrapped, byBsdtar});
    ASSERT_EQ(0, b.exitCode) << b.err;
    EXPECT_EQ(treeListing(app, Detail::kTimes),
              treeListing(byBsdtar + "/App.app", Detail::kTimes));  // and every time
    EXPECT_EQ("link /Applications", treeListing(byBsdtar)["Applications"]);
    const ProcessResult names = reader("exec bsdtar -tf \"$0\"", {unwrapped});
    std::vector<std::string> expected = {".", "App.app", "Applications"};
    for (const auto& e : bundle) {
        if (!e.first.empty()) {
            expected.push_back("App.app/" + e.first);
        }
    }
    std::vector<std::string> got = splitLines(names.out);
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(expected, got);

    const ProcessResult info =
        reader("isoinfo -d -i \"$0\" && exec isoinfo -R -f -i \"$0\"", {unwrapped});
    EXPECT_EQ(0, info.exitCode) << info.err;
    EXPECT_NE(std::string::npos, info.out.find("Volume id: App\n")) << info.out;
    EXPECT_NE(std::string::npos, info.out.find("Rock Ridge signatures version 1 found"))
        << info.out;
    EXPECT_NE(std::string::npos,
              info.out.find("\n/App.app/Contents/app/data/d1/d2/d3/d4/d5/d6/d7/d8/d9/deep.txt\n"))
        << info.out;
    const ProcessResult xorriso =
        reader("exec xorriso -abort_on FAILURE -return_with WARNING 32 -indev \"$0\" -find / 2>&1",
               {unwrapped});
    EXPECT_EQ(0, xorriso.exitCode) << xorriso.out;
    EXPECT_NE(std::string::npos, xorriso.out.find("'/App.app/Contents/app/data/up'"))
        << xorriso.out;

    // The same bundle imaged again, and the same inputs made into a bundle again: the same bytes.
    ASSERT_EQ(0, fixture({"dmg", app, tmp / "again.dmg", "App"}).exitCode);
    EXPECT_TRUE(readFile(dmg) == readFile(tmp / "again.dmg")) << "the same bundle, other bytes";
    const ProcessResult second =
        tool({"--app-content", data, "--dmg", tmp / "dist2/App.dmg", tmp / "out2/App.app"});
    ASSERT_EQ(0, second.exitCode) << second.out << second.err;
    EXPECT_TRUE(readFile(dmg) == readFile(tmp / "dist2/App.dmg")) << "the same inputs, other bytes";
}

// Names longer than a directory record holds and links to long paths continue in Rock Ridge's
// continuation areas and entries, each directory's before the directories beneath it, which a
// reader that goes through the image once (bsdtar) needs; the volume name is --dmg-volume's.
TEST_F(DiskImageE2E, LongNamesAndLinks) {
    const std::string data = tmp / "Long.app";
    const std::string ascii(255, 'a');
    std::string accented;
    for (int i = 0; i < 127; ++i) {
        accented += "\xc3\xa9";
    }
    // Long-named directories beside one another and inside one another, each holding more.
    for (char c : std::string("pqrs")) {
        const std::string dir = data + "/Contents/" + std::string(200, c);
        writeFile(dir + "/" + std::string(180, 'f') + "/" + std::string(220, c) + ".txt", "deep\n");
        writeFile(dir + "/short.txt", "short\n");
    }
    writeFile(data + "/" + ascii, "255 bytes\n");
    writeFile(data + "/Contents/Info.plist", "<plist/>\n");
    writeFile(data + "/" + accented, "254 bytes of UTF-8\n");
    // 975 bytes: the longest targets a Mac holds are under 1,024.
    std::string far;
    for (int i = 0; i < 30; ++i) {
        far += "../" + std::string(20, static_cast<char>('a' + i % 26)) + "/";
    }
    makeSymlink(far + ascii, data + "/far");
    makeSymlink("/" + std::string(300, 'b') + "/x", data + "/absolute");
    const std::string dmg = tmp / "Long.dmg";
    ASSERT_EQ(0, fixture({"dmg", data, dmg, "Long Names"}).exitCode);
    if (!onPath("dmg2img") || !onPath("bsdtar") || !onPath("isoinfo")) {
        ADD_FAILURE() << "dmg2img, bsdtar or isoinfo is not on PATH (.ci/run installs them)";
        return;
    }
    const std::string iso = tmp / "Long.iso";
    ASSERT_EQ(0, reader("exec dmg2img -s -i \"$0\" -o \"$1\"", {dmg, iso}).exitCode);
    const std::string out = tmp / "x";
    makeDirs(out);
    const ProcessResult b = reader("exec bsdtar -xpf \"$0\" -C \"$1\"", {iso, out});
    ASSERT_EQ(0, b.exitCode) << b.err;
    EXPECT_EQ(treeListing(data, Detail::kTimes), treeListing(out + "/Long.app", Detail::kTimes));
    EXPECT_EQ((std::vector<std::string>{"Applications", "Long.app"}), topNames(out));
    // Listed under its own name, each entry once: none under its ISO name.
    std::vector<std::string> expected = {".", "Applications", "Long.app"};
    for (const auto& e : treeListing(data)) {
        if (!e.first.empty()) {
            expected.push_back("Long.app/" + e.first);
        }
    }
    std::vector<std::string> names = splitLines(reader("exec bsdtar -tf \"$0\"", {iso}).out);
    std::sort(expected.begin(), expected.end());
    std::sort(names.begin(), names.end());
    std::vector<std::string> unexpected;
    std::set_difference(names.begin(), names.end(), expected.begin(), expected.end(),
                        std::back_inserter(unexpected));
    EXPECT_EQ(std::vector<std::string>{}, unexpected);
    EXPECT_EQ(expected.size(), names.size());
    const ProcessResult info = reader("exec isoinfo -d -i \"$0\"", {iso});
    EXPECT_NE(std::string::npos, info.out.find("Volume id: Long Names\n")) << info.out;
    const ProcessResult listed = reader("exec isoinfo -R -l -i \"$0\"", {iso});
    EXPECT_NE(std::string::npos, listed.out.find(" " + ascii + " ")) << listed.out;
    EXPECT_NE(std::string::npos, listed.out.find(" " + accented + " ")) << listed.out;
}

// A volume name beyond ASCII: accents are dropped, anything else is '_', and a line says so.
TEST_F(DiskImageE2E, VolumeNameBeyondAscii) {
    const std::string dmg = tmp / "dist/App.dmg";
    const ProcessResult r =
        tool({"--dmg", dmg, "--dmg-volume", "Caf\xc3\xa9 \xe4\xb8\x96", tmp / "out/App.app"});
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_NE(std::string::npos,
              r.out.find("vornalix-bundle: the disk image made here names its volume Cafe _, not "
                         "Caf\xc3\xa9 \xe4\xb8\x96: an image made off a Mac has a volume name of "
                         "at most 32 ASCII characters\n"))
        << r.out;
    if (!onPath("dmg2img") || !onPath("isoinfo")) {
        ADD_FAILURE() << "dmg2img or isoinfo is not on PATH (.ci/run installs them)";
        return;
    }
    const std::string iso = tmp / "App.iso";
    ASSERT_EQ(0, reader("exec dmg2img -s -i \"$0\" -o \"$1\"", {dmg, iso}).exitCode);
    const ProcessResult info = reader("exec isoinfo -d -i \"$0\"", {iso});
    EXPECT_NE(std::string::npos, info.out.find("Volume id: Cafe _\n")) << info.out;
}

// On a Mac: hdiutil images a folder of the signed bundle and the link, codesign signs the image
// with the bundle's identity (not an ad hoc one), the image is what is notarized, and its
// ticket is stapled to it and to the bundle, which is then zipped with it: one submission gives
// each its ticket.
TEST_F(DiskImageE2E, MadeOnAMacByHdiutilSignedAndNotarized) {
    standIn(bin, "hdiutil", kHdiutil);
    standIn(bin, "codesign", kMacCodesign);
    standIn(bin, "xcrun", kMacXcrun);
    const std::string id = "Developer ID Application: Example (AB12CD34EF)";
    const std::string app = tmp / "out/App.app";
    const std::string dmg = tmp / "dist/App.dmg";
    const std::string zip = tmp / "dist/App.zip";
    const ProcessResult r = tool({"--sign", id, "--dmg", dmg, "--dmg-volume", "My App", "--zip",
                                  zip, "--notarize", "shipping", app});
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    const std::vector<std::string> lines = splitLines(r.out);
    ASSERT_LE(3u, lines.size());
    ASSERT_LE(4u, lines.size()) << r.out;
    EXPECT_EQ(
        "vornalix-bundle: notarized (submission d15c-0b3e), ticket stapled to App.dmg and App.app",
        lines[lines.size() - 4]);
    EXPECT_EQ("vornalix-bundle: zip: " + zip, lines[lines.size() - 3]);
    EXPECT_EQ("vornalix-bundle: disk image: " + dmg, lines[lines.size() - 2]);
    EXPECT_EQ(0u, lines.back().rfind("vornalix-bundle: made " + app + " for macOS arm64", 0))
        << lines.back();

    // After the bundle's own signing and verification, in this order.
    std::vector<std::string> calls = linesOf(bin + "/calls");
    const auto first = std::find_if(calls.begin(), calls.end(), [](const std::string& c) {
        return c.rfind("hdiutil", 0) == 0;
    });
    ASSERT_NE(calls.end(), first) << readFile(bin + "/calls");
    ASSERT_LT(0, first - calls.begin());
    EXPECT_EQ(0u, (first - 1)->rfind("codesign --verify --deep --strict ", 0)) << *(first - 1);
    std::vector<std::string> after(first, calls.end());
    ASSERT_EQ(5u, after.size()) << readFile(bin + "/calls");
    // The folder imaged in the workspace; the image made beside --dmg (in a directory of its
    // own, named with a random part) and renamed to it.
    const std::string folder = after[0].substr(after[0].find("-srcfolder ") + 11);
    const std::string workspace = folder.substr(0, folder.find("/dmg-folder "));
    const std::string staged = after[0].substr(after[0].rfind(' ') + 1);
    const std::string besideDmg = dmg.substr(0, dmg.rfind('/')) + "/.App.dmg.tmp.";
    EXPECT_EQ(0u, staged.rfind(besideDmg, 0)) << staged;
    EXPECT_EQ("/App.dmg", staged.substr(staged.rfind('/')));
    EXPECT_EQ("hdiutil create -srcfolder " + workspace +
                  "/dmg-folder -volname My App -fs HFS+ -format UDZO " + staged,
              after[0]);
    EXPECT_EQ("codesign --force --timestamp --sign " + id + " " + staged, after[1]);
    EXPECT_EQ("xcrun notarytool submit " + staged + " --keychain-profile shipping --wait",
              after[2]);
    EXPECT_EQ("xcrun stapler staple " + staged, after[3]);
    EXPECT_EQ("xcrun stapler staple " + workspace + "/App.app", after[4]);

    EXPECT_EQ("d App.app\nl Applications -> /Applications\n", readFile(bin + "/folder"));
    EXPECT_EQ("image of My App\nticket\n", readFile(dmg));
    EXPECT_EQ("ticket\n", readFile(app + "/Contents/CodeResources"));
    if (onPath("unzip")) {
        const ProcessResult u =
            reader("exec unzip -p \"$0\" App.app/Contents/CodeResources", {zip});
        EXPECT_EQ("ticket\n", u.out) << u.err;
    }
    EXPECT_FALSE(fileExists(workspace)) << "the workspace is left";

    // Signed ad hoc, the bundle is, the image is not: such a signature says nothing of its maker.
    const ProcessResult adHoc = tool({"--dmg", tmp / "dist/AdHoc.dmg", tmp / "out/AdHoc.app"});
    ASSERT_EQ(0, adHoc.exitCode) << adHoc.out << adHoc.err;
    calls = linesOf(bin + "/calls");
    EXPECT_EQ(0u, calls.back().rfind("hdiutil create ", 0)) << calls.back();
    EXPECT_EQ(0u, calls[calls.size() - 2].rfind("codesign --verify --deep --strict ", 0));

    // hdiutil's failure is the tool's, in one line, and nothing is made.
    const ProcessResult busy =
        tool({"--dmg", tmp / "dist/Busy.dmg", "--dmg-volume", "busy", tmp / "out/Busy.app"});
    EXPECT_EQ(1, busy.exitCode);
    EXPECT_EQ(
        "vornalix-bundle: hdiutil create failed with exit code 1: hdiutil: create failed - "
        "Resource busy\n",
        busy.err);
    EXPECT_FALSE(fileExists(tmp / "out/Busy.app"));
    EXPECT_FALSE(fileExists(tmp / "dist/Busy.dmg"));
}

}  // namespace
