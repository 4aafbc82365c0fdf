// The bundle tool on bad input: one line on standard error, exit 1 (2 for a usage error), nothing
// made and nothing it was given changed. None of these needs a JDK: the tool checks everything
// before it makes anything. Each row is a test of its own.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "JavaSupport.h"
#include "TestSupport.h"
#include "ToolSupport.h"
#include "TreeListing.h"

using namespace testsupport;

namespace {

// The inputs the rows name, below one directory: the paths, known without touching the disk,
// so that the rows can be listed before any test runs; make() writes the inputs.
struct BadInputs {
    // One bad command line and what must come of it. Rows are written as plain aggregates in this
    // member order, so a new member belongs at the end with a default, as status has; anywhere
    // else it would shift the values of the rows already there.
    struct Case {
        // Serves twice: testName() makes the test's name from it, and the test body compares it
        // with "unreadable jar" to decide on a skip, so that row cannot be renamed here alone.
        const char* name;
        // The test puts its own --launcher before these, so a row that gives --launcher passes the
        // option twice. The row "missing launcher" expects the complaint to be about the second
        // one, which means the last value given must win.
        std::vector<std::string> args;  // after --launcher, before OUT (empty OUT: none added)
        // Empty for three different reasons: "option without its value" places OUT among its args
        // so that --jar can come last, "no OUT" gives none at all, and "OUT is empty" has to pass
        // its empty argument through args, after "--", because an empty string here is dropped.
        std::string out;
        // The whole of standard error without its final newline, which the test adds before it
        // compares.
        std::string error;
        // Environment variables for the run, as name and value. The row that points JAVA_HOME at a
        // bare runtime is the one that uses it; the others pass an empty list.
        std::vector<std::pair<std::string, std::string> > env;
        int status = 1;  // 2: a usage error
    };

    // Only joins strings, so it works as well for a root that does not exist, which listedRows()
    // relies on. longName is 232 letters and the four of ".app", 236 bytes: one more than the 235
    // that leave room for the 20 the tool adds, 255 in all.
    explicit BadInputs(const std::string& root)
        : tmp{root},
          out(tmp / "out/App.app"),
          jar(tmp / "in/app.jar"),
          unreadable(tmp / "in/unreadable.jar"),
          dist(tmp / "in/dist.app"),
          file(tmp / "in/notes.app"),
          launcher(tmp / "in/launcher"),
          longName(std::string(232, 'a') + ".app"),
          colonJar(tmp / "in/a:b.jar"),
          macroJar(tmp / "in/lib$ROOTDIR.jar"),
          textJar(tmp / "in/text.jar"),
          textSplash(tmp / "in/text-splash.png"),
          macroSplash(tmp / "in/splash/$BINDIR.png"),
          cfgSplash(tmp / "in/splash/App.cfg"),
          hugeSplash(tmp / "in/splash/huge.png"),
          heavySplash(tmp / "in/splash/heavy.png"),
          cfgJar(tmp / "in/App.cfg"),
          upperJar(tmp / "in/upper/App.jar"),
          chained(tmp / "in/chained"),
          twins(tmp / "in/twins"),
          latin1(tmp / "in/latin1"),
          notPlist(tmp / "in/notes.entitlements") {}

    // Writes below tmp everything the rows name as present. It returns void because the ASSERT
    // macros return from the function they stand in: a failed one leaves the later inputs unmade,
    // and since SetUp() calls this, googletest then does not run the test's body. Some steps
    // depend on earlier ones, as noted where they do.
    void make() const {
        // An empty zip archive: a jar as far as the checks before the runtime's go.
        const std::string emptyZip = std::string("PK\5\6", 4) + std::string(18, '\0');
        // The 22 bytes are the end record of a zip archive with no entries: its signature of 4 and
        // 18 zeros. Rows whose complaint is about something else use this jar, so it has to pass
        // the tool's test for a zip.
        writeFile(jar, emptyZip);
        // The same file name as the first jar in another directory, so both would land at
        // Contents/app/app.jar. The rows give it once as a second --jar and once as --app-content.
        writeFile(tmp / "in/other/app.jar", emptyZip);
        // A directory with a jar's name, for --jar and for --train-stdin, which word the refusal
        // differently.
        makeDirs(tmp / "in/dir.jar");
        // The row that names this gives no --force, so its being there is enough and it can stay
        // empty. Making it also makes out/, which the link outdir below needs in order to lead
        // somewhere.
        makeDirs(tmp / "out/Exists.app");
        // A Java runtime, not a JDK: no jlink.
        writeFile(tmp / "jre/bin/java", "#!/bin/sh\nexit 0\n");
        // With an executable java in place, the missing jlink is what is left to complain of. The
        // row that puts its training log inside this directory expects the complaint about the log
        // instead, so the tool must check where it would write before it judges the JDK.
        chmod((tmp / "jre/bin/java").c_str(), 0755);
        // Differs from the configuration's App.cfg in case alone, so it clashes only where file
        // names ignore case. The content files here are empty because the rows turn on their
        // names.
        writeFile(tmp / "in/content/app.cfg", "");
        // The name of the AOT cache for an application called App. The row that ships it also
        // gives --train.
        writeFile(tmp / "in/content/App.aot", "");
        // Clashes with the configuration of a second launcher, which the row adds with
        // --add-launcher name=Cli; the application's own is App.cfg.
        writeFile(tmp / "in/content/Cli.cfg", "");
        // Makes notes a directory here, while in/other/notes is a plain file: two contents of one
        // name clash whatever kind each is. The file a inside is also what a training log is aimed
        // at, to lie within shipped content.
        writeFile(tmp / "in/content/notes/a", "");
        writeFile(tmp / "in/other/notes", "");
        // Clashes with the directory for module jars, so its row starts from --module-jar and
        // --main-module and not from --jar.
        makeDirs(tmp / "in/content/mods");
        writeFile(unreadable, "");
        // Mode 0 stops an ordinary user from reading the file but not root, which is why the test
        // skips this row when it runs as root.
        chmod(unreadable.c_str(), 0);
        // What --force must not replace: a project folder with a Contents/Info.plist, a file, a
        // link to a bundle, what is not an application bundle in each way, a bundle holding an
        // input.
        writeFile(dist + "/Main.java", "sources");
        // Well-formed XML with no dict in it, so the expected message can name that very lack.
        // With Main.java beside it, this stands for a folder of somebody's work that merely looks
        // like a bundle.
        writeFile(dist + "/Contents/Info.plist", "<plist/>");
        // The path ends in .app although it is a plain file; otherwise the check of OUT's name
        // would answer first, with status 2.
        writeFile(file, "notes");
        // A copy below tmp, so that rows aiming --zip or --train-log at the launcher put this file
        // at stake and not the one the other rows run with, and so that the comparison of tmp
        // before and after covers it.
        copyFile(launcherPath(), launcher, true);
        // An application bundle by every rule but one.
        auto bundle = [&](const std::string& root, const std::string& type, const std::string& exe,
                          mode_t mode) {
            // The executable's name goes into the property list only; the file written below is
            // MacOS/App whatever exe says. Passing "Other" therefore gives a bundle that names a
            // file it does not have.
            writeFile(root + "/Contents/Info.plist",
                      "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>"
                      "<key>CFBundlePackageType</key><string>" +
                          type + "</string><key>CFBundleExecutable</key><string>" + exe +
                          "</string></dict></plist>\n");
            writeFile(root + "/Contents/MacOS/App", "launcher");
            // The mode is set on its own, after the write, so that 0644 can stand for a launcher
            // that is present but cannot be run.
            chmod((root + "/Contents/MacOS/App").c_str(), mode);
            // In Old.app this is the jar a row hands over as --jar while OUT is the same bundle,
            // so that replacing the bundle would destroy the input.
            writeFile(root + "/Contents/app/app.jar", emptyZip);
        };
        // Right in all but its type: the property list says BNDL where an application has APPL.
        bundle(tmp / "in/Plugin.app", "BNDL", "App", 0755);
        // The property list names Contents/MacOS/Other, and only App is there.
        bundle(tmp / "in/NoExe.app", "APPL", "Other", 0755);
        // The named file exists but lacks the execute bits. The expected message is the same as
        // for a file that is missing, apart from the name.
        bundle(tmp / "in/NotExe.app", "APPL", "App", 0644);
        // Keeps every rule, so --force would be allowed to replace it. That is needed by the rows
        // that use it as OUT: what they must be stopped by is an input, a training log or a
        // training directory inside it, not a fault in the bundle.
        bundle(tmp / "in/Old.app", "APPL", "App", 0755);
        // Leads to a bundle that --force would accept, so the link itself is the one reason left
        // to refuse.
        makeSymlink(tmp / "in/Old.app", tmp / "in/Link.app");
        // Where a path written reaches through links: a link to a directory beside the input
        // jar, and one to OUT's parent.
        makeDirs(tmp / "in/sub");
        // For the path dl/../app.jar. Read as text it is app.jar directly below tmp, which does
        // not exist; followed as the system does, dl is in/sub, its parent is in, and the path is
        // the input jar in/app.jar. The row fails if the tool tidies ".." away before it follows
        // links. The link itself also serves as a --zip target that must not be replaced.
        makeSymlink(tmp / "in/sub", tmp / "dl");
        // Through this, outdir/App.app/App.zip is out/App.app/App.zip, inside the bundle to be
        // made. App.app does not exist yet, so the tool has to resolve the part of the path that
        // does and carry the rest over.
        makeSymlink(tmp / "out", tmp / "outdir");
        // For the rows, rt need only be a directory given as --runtime-image, with one file in it
        // that --zip and --train-log can be aimed at. They must be refused for where they would
        // write, before the sparse content of this image matters.
        writeFile(tmp / "rt/release", "JAVA_VERSION=\"17\"\n");
        // Jars whose names would change the path list or the macros of the configuration, a jar
        // that is no zip, a splash screen that is no image.
        writeFile(colonJar, emptyZip);
        // Given as a second --jar after a good one, so the check of names has to go through the
        // whole list and not stop at the main jar.
        writeFile(macroJar, emptyZip);
        // The name ends in .jar and the content is text, so the tool must look at the bytes;
        // textSplash does the same for a name ending in .png.
        writeFile(textJar, "not a zip");
        writeFile(textSplash, "not an image");
        // Splash screens by their headers alone: a name the launcher would expand, one the
        // configuration takes, one of 16000x16000 pixels in a few bytes, one over the size bound.
        const std::string pngHead = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
        // The head is 16 bytes: the PNG signature of 8, the chunk length 13 and the letters IHDR.
        // The 13 bytes added here are the chunk's data: width and height as big-endian numbers, 00
        // 00 04 00 being 1024, then bit depth 8, colour type 6 and three zeros. The lengths are
        // passed because the text holds NUL bytes, at which a plain literal would end.
        const std::string png1024 = pngHead + std::string("\0\0\4\0\0\0\4\0\x08\x06\0\0\0", 13);
        // The picture's size is within bounds, so the macro in the file's name is the only thing
        // to refuse. The same goes for App.cfg on the next line, which is a PNG by content and
        // clashes by name.
        writeFile(macroSplash, png1024);
        writeFile(cfgSplash, png1024);
        // 00 00 3e 80 is 0x3e80, 16000, for both width and height, against the 4096 allowed. The
        // file is 29 bytes long, so a bound on file size alone would let it through; the tool has
        // to read the header.
        writeFile(hugeSplash, pngHead + std::string("\0\0\x3e\x80\0\0\x3e\x80\x01\0\0\0\0", 13));
        // Starts as a small, acceptable header; it is stretched over the size bound further down.
        // Writing it again after that would undo the stretching.
        writeFile(heavySplash, png1024);
        // A splash screen with nothing wrong with it, for the row that names the same file as
        // --train-log: the clash of the two options has to be the complaint.
        writeFile(tmp / "in/splash/ok.png", png1024);
        // Argument files the tool does not read: a pipe, one too large, one with a NUL byte.
        ASSERT_EQ(0, mkfifo((tmp / "in/args.fifo").c_str(), 0600));
        // Made empty first because truncate() needs an existing file. It then sets the size to
        // 1,048,577 bytes, one over 1 MiB, without writing them.
        writeFile(tmp / "in/huge.args", "");
        ASSERT_EQ(0, truncate((tmp / "in/huge.args").c_str(), (1 << 20) + 1));
        // The length is passed so that the text does not end at its NUL: 5 bytes for the first
        // line, 11 for org.example, the NUL, 18 for the option and the last newline make 36. The
        // NUL falls in the second line, as the expected message says. Reading the file as C
        // strings would lose the option behind it without a word.
        writeFile(tmp / "in/nul.args", std::string("--id\norg.example\0--jvm-option=-Dx=1\n", 36));
        // A JDK whose jlink fails saying nothing: the machine's, but for that.
        const std::string home = javaHomes({"bin/jlink"}).front();
        // Links each entry of one directory into another under the same name, leaving out the one
        // called but. What is linked is not copied: a write through such a link would reach the
        // JDK it came from.
        auto linkAll = [](const std::string& from, const std::string& to, const std::string& but) {
            DIR* d = opendir(from.c_str());
            // Returns from the lambda only, so make() carries on after it; the failure is still
            // recorded as fatal, and the test's body does not run.
            ASSERT_NE(nullptr, d) << from;
            while (const dirent* e = readdir(d)) {
                // Copied because the entry readdir() returns may be overwritten by the next call.
                const std::string name = e->d_name;
                // The directory's entries for itself and its parent are not content, and those
                // names already exist in the target.
                if (name != "." && name != ".." && name != but) {
                    makeSymlink(from + "/" + name, to + "/" + name);
                }
            }
            closedir(d);
        };
        // bin has to be left out here. Were it linked as a whole, silent-jdk/bin would be the real
        // JDK's bin, and the next steps would make their links and their jlink in there.
        linkAll(home, tmp / "silent-jdk", "bin");
        // jlink is left out so that the name is free for the script below; with a link in its
        // place, a write that follows links would go to the machine's own jlink.
        linkAll(home + "/bin", tmp / "silent-jdk/bin", "jlink");
        // Fails with status 1 and prints nothing, so the tool has no words of jlink's to pass on
        // and must put "(no output)" after the colon.
        writeFile(tmp / "silent-jdk/bin/jlink", "#!/bin/sh\nexit 1\n");
        // The tool must be able to start the script: the row is about a jlink that runs and fails,
        // not one that cannot be run.
        chmod((tmp / "silent-jdk/bin/jlink").c_str(), 0755);
        // Main jars whose manifests open or export what is no package.
        for (const auto& [name, manifest] : std::vector<std::pair<std::string, std::string> >{
                 {"opens-macro", "Main-Class: java.lang.Object\nAdd-Opens: java.base/$APPDIR\n"},
                 {"exports-option",
                  "Main-Class: java.lang.Object\nAdd-Exports: java.base/-javaagent:x\n"},
                 {"object", "Main-Class: java.lang.Object\n"}}) {
            // Each manifest ends in a newline because the jar tool does not take up a last line
            // that has none. java.lang.Object is a class every runtime has, so no class file needs
            // to go into these jars.
            writeFile(tmp / ("in/" + name + ".mf"), manifest);
            // These jars are made with the JDK's own jar tool because the manifest is what counts,
            // and the empty archive used elsewhere has none. The third, object.jar, has nothing
            // wrong with it: its row has to pass all the earlier checks to get as far as running
            // jlink.
            const ProcessResult made =
                runProcess(javaHomes({"bin/jar"}).front() + "/bin/jar",
                           {"--create", "--file", tmp / ("in/" + name + ".jar"), "--manifest",
                            tmp / ("in/" + name + ".mf")});
            ASSERT_EQ(0, made.exitCode) << made.err;
        }
        ASSERT_EQ(0, truncate(heavySplash.c_str(), 65 << 20));
        // Jars whose names the tool takes itself, or a Mac takes for another's.
        writeFile(cfgJar, emptyZip);
        // Kept in a directory of its own because on a disk that ignores case, in/App.jar would be
        // the same file as in/app.jar, and there would be one jar instead of two.
        writeFile(upperJar, emptyZip);
        // Shipped content with a link that leaves through another link, names a Mac merges, a
        // name that is not UTF-8.
        makeDirs(chained);
        // Shipped, this lies in Contents/app/chained, and three steps up from there is the bundle
        // itself: y alone stays inside and is not what the row complains of.
        ASSERT_EQ(0, symlink("../../..", (chained + "/y").c_str()));
        // Read as text, y/../.. goes from chained back to chained and up to Contents/app, still
        // inside. Followed through y it starts at the bundle's top and goes two further up, which
        // is outside. Only a check that follows the inner link finds this, and the message names
        // x.
        ASSERT_EQ(0, symlink("y/../..", (chained + "/x").c_str()));
        // The accented letter as one character, U+00E9; the next line writes it as a plain e and
        // the combining accent U+0301. The bytes differ, so comparing them as they stand finds no
        // clash; the names must be brought to one normalisation first.
        writeFile(twins + "/caf\xc3\xa9", "composed");
        writeFile(twins + "/cafe\xcc\x81", "decomposed");
        // The byte e9 alone is that letter in Latin-1, but in UTF-8 it opens a sequence of three
        // bytes and nothing follows. The expected message shows the replacement character ef bf bd
        // in its place.
        writeFile(latin1 + "/caf\xe9", "latin-1");
        // Content a Mac cannot hold: a link whose target is 1,024 bytes, and for a disk image a
        // file of 2 GiB (sparse: nothing is written).
        makeDirs(tmp / "in/far");
        std::string target;
        // Adds two bytes at a time, so it stops at exactly 1,024 after 512 rounds: the first
        // length past the 1,023 a Mac holds.
        while (target.size() < 1024) {
            target += "x/";
        }
        // symlink() does not look at its target, so the path need not exist.
        ASSERT_EQ(0, symlink(target.c_str(), (tmp / "in/far/link").c_str()));
        // 2,147,483,648 bytes is exactly 2 GiB, the smallest size that is no longer below the
        // limit. The bound is a disk image's, so the row gives --dmg.
        writeFile(tmp / "in/big/huge.bin", "");
        ASSERT_EQ(0, truncate((tmp / "in/big/huge.bin").c_str(), 2147483648LL));
        // An entitlements file that is no property list.
        writeFile(notPlist, "not a property list\n");
    }

    // The rows, from unknown options to paths the tool refuses to write.
    std::vector<Case> cases() const;

    // Must stay the first data member: members are initialised in the order they are declared, and
    // nearly all the paths below are built from it.
    PathsBelow tmp;
    // Kept as members because make() and cases() both need them: one writes at the path, the other
    // puts it into the arguments and the expected message, and the two must agree to the byte.
    std::string out, jar, unreadable, dist, file, launcher, longName, colonJar, macroJar, textJar,
        textSplash, macroSplash, cfgSplash, hugeSplash, heavySplash, cfgJar, upperJar, chained,
        twins, latin1, notPlist;
};

// Builds the table from the paths alone, without looking at the disk. The number and order of the
// rows must be the same for every root, because a test is chosen by its index in the list below
// /listed and then takes the row of that index from its own list.
std::vector<BadInputs::Case> BadInputs::cases() const {
    // Each expected line opens with the tool's name. The rest is spelled out in full, paths
    // included, so a change of wording in the tool has to be made here as well.
    const std::string p = "vornalix-bundle: ";
    // A row's name must stay distinct after testName() has turned it into a test's name, since
    // googletest refuses two parameters of one name. Most rows give one thing wrong and keep the
    // rest acceptable; where a row breaks two rules, its expected line also fixes which check
    // comes first. Rows that stop at env take status 1.
    return {
        {"unknown option, a close one named",
         {"--jar", jar, "--trian"},
         out,
         p + "unknown option: --trian (did you mean --train?)",
         {},
         2},
        {"unknown option",
         {"--jar", jar, "--bogus"},
         out,
         p + "unknown option: --bogus (see --help)",
         {},
         2},
        {"option without its value",
         {"--jar", jar, out, "--jar"},
         "",
         p + "--jar needs a value",
         {},
         2},
        {"flag with a value",
         {"--jar", jar, "--force=yes"},
         out,
         p + "--force takes no value",
         {},
         2},
        {"no OUT", {"--jar", jar}, "", p + "no OUT/Name.app given (see --help)", {}, 2},
        {"two OUTs",
         {"--jar", jar, out},
         tmp / "out/B.app",
         p + "one OUT/Name.app expected, got also: " + tmp.path() + "/out/B.app",
         {},
         2},
        {"missing jar",
         {"--jar", tmp / "in/missing.jar"},
         out,
         p + "--jar " + tmp.path() + "/in/missing.jar: no such file",
         {}},
        {"jar that is a directory",
         {"--jar", tmp / "in/dir.jar"},
         out,
         p + "--jar " + tmp.path() + "/in/dir.jar: not a regular file",
         {}},
        {"unreadable jar",
         {"--jar", unreadable},
         out,
         p + "--jar " + unreadable + ": not readable",
         {}},
        {"missing module jar",
         {"--module-jar", tmp / "in/missing.jar", "--main-module", "m"},
         out,
         p + "--module-jar " + tmp.path() + "/in/missing.jar: no such file",
         {}},
        {"two jars of one name",
         {"--jar", jar, "--jar", tmp / "in/other/app.jar"},
         out,
         p + "--jar " + tmp.path() +
             "/in/other/app.jar: Contents/app/app.jar would also be the jar " + jar,
         {}},
        {"missing splash",
         {"--jar", jar, "--splash", tmp / "in/splash.png"},
         out,
         p + "--splash " + tmp.path() + "/in/splash.png: no such file",
         {}},
        {"nothing to start",
         {"--main", "a.B"},
         out,
         p + "nothing to start: give --jar, or --main-module",
         {}},
        {"main class and main module",
         {"--jar", jar, "--main", "a.B", "--main-module", "m"},
         out,
         p + "give --main or --main-module, not both",
         {},
         2},
        {"name with a slash",
         {"--jar", jar, "--name", "a/b"},
         out,
         p + "the application's name must not contain '/': a/b",
         {}},
        {"empty name in OUT",
         {"--jar", jar},
         tmp / "out/.app",
         p + "the application's name is empty",
         {}},
        {"empty --name",
         {"--jar", jar, "--name", ""},
         out,
         p + "the application's name is empty",
         {}},
        {"--force on a folder with a Contents/Info.plist",
         {"--jar", jar, "--force"},
         dist,
         p + dist +
             ": not an application bundle (its Info.plist holds no dict); --force replaces "
             "only an application bundle",
         {}},
        {"--force on a file",
         {"--jar", jar, "--force"},
         file,
         p + file +
             ": not an application bundle (a file); --force replaces only an application "
             "bundle",
         {}},
        {"--force on a link to a bundle",
         {"--jar", jar, "--force"},
         tmp / "in/Link.app",
         p + tmp.path() +
             "/in/Link.app: not an application bundle (a link); --force replaces only an "
             "application bundle",
         {}},
        {"--force on a bundle of another type",
         {"--jar", jar, "--force"},
         tmp / "in/Plugin.app",
         p + tmp.path() +
             "/in/Plugin.app: not an application bundle (its CFBundlePackageType is BNDL, not "
             "APPL); --force replaces only an application bundle",
         {}},
        {"--force on a bundle without its executable",
         {"--jar", jar, "--force"},
         tmp / "in/NoExe.app",
         p + tmp.path() +
             "/in/NoExe.app: not an application bundle (no executable file Contents/MacOS/Other, "
             "as its Info.plist's CFBundleExecutable names); --force replaces only an "
             "application bundle",
         {}},
        {"--force on a bundle whose executable is not executable",
         {"--jar", jar, "--force"},
         tmp / "in/NotExe.app",
         p + tmp.path() +
             "/in/NotExe.app: not an application bundle (no executable file Contents/MacOS/App, "
             "as its Info.plist's CFBundleExecutable names); --force replaces only an "
             "application bundle",
         {}},
        {"--force on a bundle holding an input",
         {"--jar", tmp / "in/Old.app/Contents/app/app.jar", "--force"},
         tmp / "in/Old.app",
         p + "OUT " + tmp.path() + "/in/Old.app: it holds --jar " + tmp.path() +
             "/in/Old.app/Contents/app/app.jar, which the tool never writes",
         {}},
        {"OUT without .app",
         {"--jar", jar},
         tmp / "out/App",
         p + "OUT " + tmp.path() + "/out/App: the name must end in .app, as a bundle's does",
         {},
         2},
        {"OUT named like the input jar",
         {"--jar", jar, "--main", "a.B", "--force"},
         jar,
         p + "OUT " + jar + ": the name must end in .app, as a bundle's does",
         {},
         2},
        {"OUT's path holds a macro",
         {"--jar", jar},
         tmp / "$APPDIR/App.app",
         p + "OUT " + tmp.path() +
             "/$APPDIR/App.app: its path holds $APPDIR, which the launcher expands; the bundle "
             "could not start there",
         {}},
        {"OUT's path holds ':'",
         {"--jar", jar},
         tmp / "a:b/App.app",
         p + "OUT " + tmp.path() +
             "/a:b/App.app: its path holds ':', which separates the entries of the JVM's path "
             "lists; the bundle could not start there",
         {}},
        {"OUT's name too long for its workspace",
         {"--jar", jar},
         tmp / ("out/" + longName),
         p + "OUT " + tmp.path() + "/out/" + longName +
             ": the name is 236 bytes long; at most 235 fit beside the 20 the tool adds while it "
             "works",
         {}},
        {"OUT inside the runtime image",
         {"--jar", jar, "--runtime-image", tmp / "rt"},
         tmp / "rt/out/App.app",
         p + "OUT " + tmp.path() + "/rt/out/App.app: it lies inside --runtime-image " + tmp.path() +
             "/rt, which the tool never writes",
         {}},
        {"zip that is the input jar",
         {"--jar", jar, "--zip", jar, "--force"},
         out,
         p + "--zip " + jar + ": it is --jar " + jar + ", which the tool never writes",
         {}},
        {"zip that is the launcher",
         {"--jar", jar, "--launcher", launcher, "--zip", launcher, "--force"},
         out,
         p + "--zip " + launcher + ": it is --launcher " + launcher +
             ", which the tool never writes",
         {}},
        {"zip that is a file of the runtime image",
         {"--jar", jar, "--runtime-image", tmp / "rt", "--zip", tmp / "rt/release", "--force"},
         out,
         p + "--zip " + tmp.path() + "/rt/release: it lies inside --runtime-image " + tmp.path() +
             "/rt, which the tool never writes",
         {}},
        {"zip through a link and up, onto the input jar",
         {"--jar", jar, "--zip", tmp / "dl/../app.jar", "--force"},
         out,
         p + "--zip " + tmp.path() + "/dl/../app.jar (at " + jar + "): it is --jar " + jar +
             ", which the tool never writes",
         {}},
        {"zip through a linked directory into the bundle",
         {"--jar", jar, "--zip", tmp / "outdir/App.app/App.zip"},
         out,
         p + "--zip " + tmp.path() + "/outdir/App.app/App.zip (at " + out +
             "/App.zip): it lies inside the bundle " + out,
         {}},
        {"zip in a directory that is a file",
         {"--jar", jar, "--zip", tmp / "in/app.jar/App.zip"},
         out,
         p + "--zip " + tmp.path() + "/in/app.jar/App.zip: " + jar + " is not a directory",
         {}},
        {"zip that is a link",
         {"--jar", jar, "--zip", tmp / "dl", "--force"},
         out,
         p + "--zip " + tmp.path() + "/dl: a link (not replaced, with --force or without)",
         {}},
        {"zip name too long for its workspace",
         {"--jar", jar, "--zip", tmp / ("out/" + longName)},
         out,
         p + "--zip " + tmp.path() + "/out/" + longName +
             ": the name is 236 bytes long; at most 235 fit beside the 20 the tool adds while it "
             "works",
         {}},
        {"OUT ends in ..",
         {"--jar", jar},
         tmp / "out/..",
         p + "OUT must name the bundle, not the directory '" + tmp.path() + "/out/..'",
         {}},
        {"OUT is the working directory",
         {"--jar", jar},
         ".",
         p + "OUT must name the bundle, not the directory '.'",
         {}},
        {"OUT is empty",
         {"--jar", jar, "--", ""},
         "",
         p + "no OUT/Name.app given (see --help)",
         {},
         2},
        {"OUT's name is not UTF-8",
         {"--jar", jar},
         tmp / "out/A\xff.app",
         p + "OUT's name must not contain bytes that are not valid UTF-8: " + tmp.path() +
             "/out/A\xef\xbf\xbd.app",
         {}},
        {"OUT's name holds U+FFFF",
         {"--jar", jar},
         tmp / "out/A\xef\xbf\xbf.app",
         p + "OUT's name must not contain characters XML forbids: " + tmp.path() +
             "/out/A\xef\xbf\xbf.app",
         {}},
        {"OUT's name holds a control character",
         {"--jar", jar},
         tmp / "out/A\x01.app",
         p + "OUT's name must not contain control characters: " + tmp.path() + "/out/A\\x01.app",
         {}},
        {"name that holds a macro",
         {"--jar", jar, "--name", "x$APPDIR"},
         out,
         p + "the application's name must not contain the macro $APPDIR: x$APPDIR",
         {}},
        {"version that is not numbers",
         {"--jar", jar, "--app-version", "1.0 beta"},
         out,
         p + "--app-version needs one to three non-negative integers separated by periods, "
             "such as "
             "1.2.3: 1.0 beta",
         {}},
        {"version of four parts",
         {"--jar", jar, "--app-version", "1.2.3.4"},
         out,
         p + "--app-version needs one to three non-negative integers separated by periods, "
             "such as "
             "1.2.3: 1.2.3.4",
         {}},
        {"Java option without '-'",
         {"--jar", jar, "--jvm-option", "Xmx1g"},
         out,
         p + "--jvm-option Xmx1g: a Java option begins with '-'",
         {}},
        {"main class that is an option",
         {"--jar", jar, "--main", "-version"},
         out,
         p + "--main -version: not a class name",
         {}},
        {"empty main class",
         {"--jar", jar, "--main", ""},
         out,
         p + "--main is empty: give the main class",
         {}},
        {"jar name with the path-list separator",
         {"--jar", colonJar},
         out,
         p + "--jar " + colonJar +
             ": the name holds ':', which separates the entries of a path list",
         {}},
        {"jar name with a macro",
         {"--jar", jar, "--jar", macroJar},
         out,
         p + "--jar " + macroJar + ": the name holds the macro $ROOTDIR",
         {}},
        {"jar that is not a zip",
         {"--jar", textJar},
         out,
         p + "--jar " + textJar + ": not a jar (no zip archive)",
         {}},
        {"main class that holds a macro",
         {"--jar", jar, "--main", "$APPDIR.Main"},
         out,
         p + "--main $APPDIR.Main: the name holds the macro $APPDIR",
         {}},
        {"main module that holds a macro",
         {"--module-jar", jar, "--main-module", "m/$ROOTDIR.C"},
         out,
         p + "--main-module m/$ROOTDIR.C: the name holds the macro $ROOTDIR",
         {}},
        {"splash that holds a macro",
         {"--jar", jar, "--splash", macroSplash},
         out,
         p + "--splash " + macroSplash + ": the name holds the macro $BINDIR",
         {}},
        {"splash named like the configuration",
         {"--jar", jar, "--splash", cfgSplash},
         out,
         p + "--splash " + cfgSplash + ": Contents/app/App.cfg would also be the configuration",
         {}},
        {"splash of 16000x16000 pixels",
         {"--jar", jar, "--splash", hugeSplash},
         out,
         p + "--splash " + hugeSplash +
             ": the image is 16000x16000 pixels; at most 4096x4096 is taken",
         {}},
        {"splash over the size bound",
         {"--jar", jar, "--splash", heavySplash},
         out,
         p + "--splash " + heavySplash + ": 68157440 bytes; at most 64 MiB is taken",
         {}},
        {"jar named like the configuration",
         {"--jar", cfgJar, "--main", "a.B"},
         out,
         p + "--jar " + cfgJar + ": Contents/app/App.cfg would also be the configuration",
         {}},
        {"jars whose names differ in case",
         {"--jar", jar, "--jar", upperJar},
         out,
         p + "--jar " + upperJar + ": Contents/app/App.jar would also be the jar " + jar +
             " (app.jar: a Mac's file names ignore case)",
         {}},
        {"name with a backslash",
         {"--jar", jar, "--name", "My\\App"},
         out,
         p + "the application's name must not contain '\\': My\\App",
         {}},
        {"content with a link that leaves through a link",
         {"--jar", jar, "--app-content", chained},
         out,
         p + "--app-content " + chained + ": " + chained +
             "/x: a link to y/../.., outside the bundle",
         {}},
        {"content with names a Mac merges",
         {"--jar", jar, "--app-content", twins},
         out,
         p + "--app-content " + twins + ": Contents/app/twins/caf\xc3\xa9 would also be " + twins +
             "/cafe\xcc\x81 (cafe\xcc\x81: the same name in another Unicode normalisation)",
         {}},
        {"content with a name that is not UTF-8",
         {"--jar", jar, "--app-content", latin1},
         out,
         p + "--app-content " + latin1 +
             ": Contents/app/latin1/caf\xef\xbf\xbd: the name holds bytes that are not valid "
             "UTF-8",
         {}},
        {"content with a link too long for a Mac",
         {"--jar", jar, "--app-content", tmp / "in/far"},
         out,
         p + "--app-content " + tmp.path() + "/in/far: " + tmp.path() +
             "/in/far/link: a link whose target is 1024 bytes, and a Mac holds at most 1023",
         {}},
        {"content with a file too large for a disk image",
         {"--jar", jar, "--app-content", tmp / "in/big", "--dmg", tmp / "out/App.dmg"},
         out,
         p + "--dmg " + tmp.path() + "/out/App.dmg: " + tmp.path() +
             "/in/big/huge.bin of --app-content " + tmp.path() +
             "/in/big is 2147483648 bytes: a Mac reads a disk image's files only below 2 GiB",
         {}},
        {"entitlements that are no property list",
         {"--jar", jar, "--main", "a.B", "--entitlements", notPlist},
         out,
         p + "the entitlements " + notPlist +
             " are not a property list: Content is not allowed in prolog.",
         {}},
        {"splash that is not an image",
         {"--jar", jar, "--splash", textSplash},
         out,
         p + "--splash " + textSplash + ": not a PNG, GIF or JPEG image",
         {}},
        {"splash from no icon",
         {"--jar", jar, "--splash-from-icon"},
         out,
         p + "--splash-from-icon needs --icon: the splash is made from the application's icon",
         {},
         2},
        {"training bound too long",
         {"--jar", jar, "--train", "--train-timeout", "86401"},
         out,
         p + "--train-timeout needs a whole number of seconds from 1 to 86400: 86401",
         {}},
        {"training bound that is no number",
         {"--jar", jar, "--train", "--train-timeout", "1e3"},
         out,
         p + "--train-timeout needs a whole number of seconds from 1 to 86400: 1e3",
         {}},
        {"training argument without training",
         {"--jar", jar, "--train-arg", "x"},
         out,
         p + "--train-arg needs --train",
         {},
         2},
        {"OUT already there",
         {"--jar", jar},
         tmp / "out/Exists.app",
         p + tmp.path() + "/out/Exists.app already exists (--force replaces it)",
         {}},
        {"option with a line break",
         {"--jar", jar, "--jvm-option", "-Da=1\n-Db=2"},
         out,
         p + "--jvm-option value must not contain a line break: -Da=1...",
         {}},
        {"argument with a line break",
         {"--jar", jar, "--arg", "a\nb"},
         out,
         p + "--arg value must not contain a line break: a...",
         {}},
        {"identifier outside its alphabet",
         {"--jar", jar, "--id", "org.example/app"},
         out,
         p + "--id may hold only letters, digits, '-' and '.', with no empty part: "
             "org.example/app",
         {}},
        {"training bound of zero",
         {"--jar", jar, "--train-timeout", "0"},
         out,
         p + "--train-timeout needs a whole number of seconds from 1 to 86400: 0",
         {}},
        {"training time of zero",
         {"--jar", jar, "--train", "--train-for", "0"},
         out,
         p + "--train-for needs a whole number of seconds from 1 to 86400: 0",
         {}},
        {"training time without training",
         {"--jar", jar, "--train-for", "3"},
         out,
         p + "--train-for needs --train",
         {},
         2},
        {"training input without training",
         {"--jar", jar, "--train-stdin", jar},
         out,
         p + "--train-stdin needs --train",
         {},
         2},
        {"missing training input",
         {"--jar", jar, "--train", "--train-stdin", tmp / "in/missing.txt"},
         out,
         p + "--train-stdin " + tmp.path() + "/in/missing.txt: no such file",
         {}},
        {"training input that is a directory",
         {"--jar", jar, "--train", "--train-stdin", tmp / "in/dir.jar"},
         out,
         p + "--train-stdin " + tmp.path() + "/in/dir.jar: a directory",
         {}},
        {"content named like a jar",
         {"--jar", jar, "--app-content", tmp / "in/other/app.jar"},
         out,
         p + "--app-content " + tmp.path() +
             "/in/other/app.jar: Contents/app/app.jar would also be "
             "the jar " +
             jar,
         {}},
        {"content named like the configuration",
         {"--jar", jar, "--app-content", tmp / "in/content/app.cfg"},
         out,
         p + "--app-content " + tmp.path() +
             "/in/content/app.cfg: Contents/app/app.cfg would also "
             "be the configuration (App.cfg: a Mac's file names ignore case)",
         {}},
        {"content named like another launcher's configuration",
         {"--jar", jar, "--add-launcher", "name=Cli", "--app-content", tmp / "in/content/Cli.cfg"},
         out,
         p + "--app-content " + tmp.path() +
             "/in/content/Cli.cfg: Contents/app/Cli.cfg would also "
             "be the configuration of the launcher Cli",
         {}},
        {"content named like the archive",
         {"--jar", jar, "--train", "--app-content", tmp / "in/content/App.aot"},
         out,
         p + "--app-content " + tmp.path() +
             "/in/content/App.aot: Contents/app/App.aot would also "
             "be the AOT cache",
         {}},
        {"content named like the module jars' directory",
         {"--module-jar", jar, "--main-module", "m", "--app-content", tmp / "in/content/mods"},
         out,
         p + "--app-content " + tmp.path() +
             "/in/content/mods: Contents/app/mods would also be "
             "the module jars' directory",
         {}},
        {"two contents of one name",
         {"--jar", jar, "--app-content", tmp / "in/content/notes", "--app-content",
          tmp / "in/other/notes"},
         out,
         p + "--app-content " + tmp.path() +
             "/in/other/notes: Contents/app/notes would also be "
             "--app-content " +
             tmp.path() + "/in/content/notes",
         {}},
        {"missing content",
         {"--jar", jar, "--app-content", tmp / "in/missing"},
         out,
         p + "--app-content " + tmp.path() + "/in/missing: no such file or directory",
         {}},
        {"content that holds OUT",
         {"--jar", jar, "--app-content", tmp.path()},
         out,
         p + "--app-content " + tmp.path() + ": holds " + tmp.path() +
             "/out, where the bundle is made",
         {}},
        {"missing launcher",
         {"--launcher", tmp / "no-launcher", "--jar", jar},
         out,
         p + "--launcher " + tmp.path() + "/no-launcher: no such file",
         {}},
        {"missing JDK",
         {"--jar", jar, "--jdk", tmp / "no-jdk"},
         out,
         p + "--jdk " + tmp.path() + "/no-jdk: no such directory",
         {}},
        {"JDK without jlink",
         {"--jar", jar, "--jdk", tmp / "jre"},
         out,
         p + "--jdk " + tmp.path() + "/jre: no bin/jlink (a runtime, not a JDK)",
         {}},
        {"JAVA_HOME that is no JDK",
         {"--jar", jar},
         out,
         p + "JAVA_HOME=" + tmp.path() + "/jre: no bin/jlink (a runtime, not a JDK)",
         {{"JAVA_HOME", tmp / "jre"}}},
        // The training writes its log and works in its directory whatever it does: never in
        // anything given, nor in OUT.
        {"training log that is the input jar",
         {"--jar", jar, "--train", "--train-log", jar},
         out,
         p + "--train-log " + jar + ": it is --jar " + jar + ", which the tool never writes",
         {}},
        {"training log that is the launcher",
         {"--jar", jar, "--launcher", launcher, "--train", "--train-log", launcher},
         out,
         p + "--train-log " + launcher + ": it is --launcher " + launcher +
             ", which the tool never writes",
         {}},
        {"training log that is the splash screen",
         {"--jar", jar, "--splash", tmp / "in/splash/ok.png", "--train", "--train-log",
          tmp / "in/splash/ok.png"},
         out,
         p + "--train-log " + tmp.path() + "/in/splash/ok.png: it is --splash " + tmp.path() +
             "/in/splash/ok.png, which the tool never writes",
         {}},
        {"training log that is the entitlements",
         {"--jar", jar, "--entitlements", notPlist, "--train", "--train-log", notPlist},
         out,
         p + "--train-log " + notPlist + ": it is --entitlements " + notPlist +
             ", which the tool never writes",
         {}},
        {"training log that is the training input",
         {"--jar", jar, "--train", "--train-stdin", tmp / "in/other/notes", "--train-log",
          tmp / "in/other/notes"},
         out,
         p + "--train-log " + tmp.path() + "/in/other/notes: it is --train-stdin " + tmp.path() +
             "/in/other/notes, which the tool never writes",
         {}},
        {"training log inside shipped content",
         {"--jar", jar, "--app-content", tmp / "in/content/notes", "--train", "--train-log",
          tmp / "in/content/notes/a"},
         out,
         p + "--train-log " + tmp.path() + "/in/content/notes/a: it lies inside --app-content " +
             tmp.path() + "/in/content/notes, which the tool never writes",
         {}},
        {"training log inside the runtime image",
         {"--jar", jar, "--runtime-image", tmp / "rt", "--train", "--train-log",
          tmp / "rt/release"},
         out,
         p + "--train-log " + tmp.path() + "/rt/release: it lies inside --runtime-image " +
             tmp.path() + "/rt, which the tool never writes",
         {}},
        {"training log inside the JDK",
         {"--jar", jar, "--jdk", tmp / "jre", "--train", "--train-log", tmp / "jre/release"},
         out,
         p + "--train-log " + tmp.path() + "/jre/release: it lies inside --jdk " + tmp.path() +
             "/jre, which the tool never writes",
         {}},
        {"training log inside OUT",
         {"--jar", jar, "--force", "--train", "--train-log", tmp / "in/Old.app/train.log"},
         tmp / "in/Old.app",
         p + "--train-log " + tmp.path() + "/in/Old.app/train.log: it lies inside the bundle " +
             tmp.path() + "/in/Old.app",
         {}},
        {"training directory that is the runtime image",
         {"--jar", jar, "--runtime-image", tmp / "rt", "--train", "--train-dir", tmp / "rt"},
         out,
         p + "--train-dir " + tmp.path() + "/rt: it is --runtime-image " + tmp.path() +
             "/rt, which the tool never writes",
         {}},
        {"training directory that holds the input jar",
         {"--jar", jar, "--train", "--train-dir", tmp / "in"},
         out,
         p + "--train-dir " + tmp.path() + "/in: it holds --jar " + jar +
             ", which the tool never writes",
         {}},
        // Paths the tool writes must be the names given: a path that is not UTF-8 would be
        // written under another.
        {"OUT that is not UTF-8",
         {"--jar", jar},
         tmp / "nu/\xff/App.app",
         p + "OUT " + tmp.path() +
             "/nu/\xef\xbf\xbd/App.app: the path holds bytes that are not valid UTF-8, "
             "and the tool writes file names as UTF-8",
         {}},
        {"zip that is not UTF-8",
         {"--jar", jar, "--zip", tmp / "nu/\xff.zip"},
         out,
         p + "--zip " + tmp.path() +
             "/nu/\xef\xbf\xbd.zip: the path holds bytes that are not valid UTF-8, "
             "and the tool writes file names as UTF-8",
         {}},
        {"disk image that is not UTF-8",
         {"--jar", jar, "--dmg", tmp / "nu/\xff.dmg"},
         out,
         p + "--dmg " + tmp.path() +
             "/nu/\xef\xbf\xbd.dmg: the path holds bytes that are not valid UTF-8, "
             "and the tool writes file names as UTF-8",
         {}},
        {"training log that is not UTF-8",
         {"--jar", jar, "--train", "--train-log", tmp / "in/\xff.log"},
         out,
         p + "--train-log " + tmp.path() +
             "/in/\xef\xbf\xbd.log: the path holds bytes that are not valid "
             "UTF-8, and the tool writes file names as UTF-8",
         {}},
        // An argument file is read whole, within bounds, and holds only what an argument can.
        {"argument file that is a device",
         {"@/dev/zero", "--jar", jar},
         out,
         p + "@/dev/zero: not a regular file",
         {}},
        {"argument file that is a pipe",
         {"@" + tmp / "in/args.fifo", "--jar", jar},
         out,
         p + "@" + tmp.path() + "/in/args.fifo: not a regular file",
         {}},
        {"argument file too large",
         {"@" + tmp / "in/huge.args", "--jar", jar},
         out,
         p + "@" + tmp.path() + "/in/huge.args: more than 1 MB",
         {}},
        {"argument file with a NUL byte",
         {"@" + tmp / "in/nul.args", "--jar", jar},
         out,
         p + "@" + tmp.path() + "/in/nul.args: line 2 holds a NUL byte, which no argument can hold",
         {}},
        // The main jar's Add-Opens and Add-Exports become Java options: only Java names.
        {"manifest that opens a macro",
         {"--jar", tmp / "in/opens-macro.jar"},
         out,
         p + "--jar " + tmp.path() +
             "/in/opens-macro.jar: its manifest's Add-Opens entry "
             "java.base/$APPDIR is not MODULE/PACKAGE, two Java names",
         {}},
        {"manifest that exports an option",
         {"--jar", tmp / "in/exports-option.jar"},
         out,
         p + "--jar " + tmp.path() +
             "/in/exports-option.jar: its manifest's Add-Exports entry "
             "java.base/-javaagent:x is not MODULE/PACKAGE, two Java names",
         {}},
        // A tool that fails without a word: the line says so, never ends in a bare colon.
        {"jlink that fails saying nothing",
         {"--jar", tmp / "in/object.jar", "--id", "org.example.app", "--modules", "java.base",
          "--jdk", tmp / "silent-jdk"},
         out,
         p + "jlink failed to make the runtime: (no output)",
         {}},
        {"training directory inside OUT",
         {"--jar", jar, "--force", "--train", "--train-dir", tmp / "in/Old.app/Contents"},
         tmp / "in/Old.app",
         p + "--train-dir " + tmp.path() + "/in/Old.app/Contents: it lies inside the bundle " +
             tmp.path() + "/in/Old.app",
         {}},
    };
}

// The rows, listed from paths below a directory that is never made.
const std::vector<BadInputs::Case>& listedRows() {
    // Only the number of rows and their names are used from this list, so the paths below /listed
    // never reach the tool. Being a static inside a function it is built on first use, whenever
    // googletest asks for the parameters, and does not depend on the order in which globals are
    // set up.
    static const std::vector<BadInputs::Case> rows = BadInputs("/listed").cases();
    return rows;
}

// The parameter is a row's index and not the row itself: the parameters are fixed before any test
// runs, while the paths in a row depend on the temporary directory that each test makes for
// itself.
class ToolBadInput : public ::testing::TestWithParam<size_t> {
protected:
    // The check for a tool comes first because make() runs a JDK's jar and would fail on a machine
    // that has none. A skip here, like a fatal failure in make(), keeps the test's body from
    // running.
    void SetUp() override {
        if (toolPath().empty()) {
            GTEST_SKIP() << "No javac was found when the tests were configured: no tool was built";
        }
        inputs.make();
    }

    // Declared before inputs, whose paths are built from it, and so destroyed after them.
    TempDir tmp;
    const BadInputs inputs{tmp.path()};
};

// Runs the tool on one row and checks its status, both its outputs and the directory. The checks
// are EXPECTs, so a row that goes wrong in several ways shows them all in one run.
TEST_P(ToolBadInput, OneLineAndNothingMade) {
    // The same row as in the listing, now with paths below this test's own directory; at() throws
    // if the two lists ever differ in length and the index is past the end.
    const BadInputs::Case tc = inputs.cases().at(GetParam());
    // The permission bits that make this input unreadable do not bind root, so the tool would read
    // the file and the expected line would not come.
    if (std::string(tc.name) == "unreadable jar" && geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    ToolRun run;
    // Given first so that a row's own --launcher comes later and takes its place, and so that rows
    // about other things do not fail for want of a launcher.
    run.args = {"--launcher", launcherPath()};
    run.args.insert(run.args.end(), tc.args.begin(), tc.args.end());
    if (!tc.out.empty()) {
        // OUT goes last, after the row's options; a row that needs it elsewhere puts it into args
        // and leaves out empty.
        run.args.push_back(tc.out);
    }
    run.env = tc.env;
    // Has to stand between SetUp(), which makes the inputs, and the run: what it records is the
    // state that changes() compares with. It covers the whole of tmp, so it notices a changed
    // input as well as anything left behind in out/.
    const Untouched untouched({tmp.path()});
    const ProcessResult r = runTool(run);
    EXPECT_EQ(tc.status, r.exitCode);
    // Compared whole, newline included, so a second line, a stack trace or a warning from the JVM
    // fails the row.
    EXPECT_EQ(tc.error + "\n", r.err);
    EXPECT_EQ("", r.out);
    // Compared as text so that a failure prints what changed and not merely that something did.
    EXPECT_EQ("", untouched.changes());
}

// The end of the range is exclusive, so the indices run from 0 to the last row, and a row added to
// cases() becomes a test without any change here.
INSTANTIATE_TEST_SUITE_P(Rows, ToolBadInput, ::testing::Range<size_t>(0, listedRows().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             // Without this the tests would be called by index, which shifts when
                             // a row is inserted. googletest takes only letters, digits and
                             // underscores in such a name, and the rows' names hold spaces, quotes
                             // and dashes, hence testName().
                             return testName(listedRows()[info.param].name);
                         });

}  // namespace
