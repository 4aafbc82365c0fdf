// Bad input end to end: each case ends in a launch, or in exit code 1 with one line on stderr.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BadBundles.h"
#include "BadInput.h"
#include "ReferenceExpansion.h"
#include "TestSupport.h"

using namespace testsupport;
using namespace std::string_literals;
using robust::BadInput;
using robust::kAppPath;
using robust::shown;
using testsupport::referenceExpansion;
using testsupport::repeated;

namespace {

// Deterministic bytes of every value except '[', so no line is a section header.
std::string garbage(std::size_t size, std::uint32_t seed) {
    std::string out(size, '\0');
    for (char& c : out) {
        // The unsigned arithmetic wraps at 32 bits, which is well defined, so a seed gives the
        // same bytes on every machine and a failure can be repeated.
        seed = seed * 1664525u + 1013904223u;
        // Takes the top byte, because the low bits of such a generator repeat after a short
        // period.
        c = static_cast<char>(seed >> 24);
        if (c == '[') {
            c = ']';
        }
    }
    return out;
}

// Counts line feeds, not lines: text after the last line feed adds nothing.
int countLines(const std::string& s) {
    int n = 0;
    for (char c : s) {
        n += c == '\n' ? 1 : 0;
    }
    return n;
}

// Moves the whole bundle to `root`, a directory whose name need not end in ".app".
void moveBundle(Bundle& b, const std::string& root) {
    // On failure the assertion returns from this helper only, with `b` still describing the old
    // place.
    ASSERT_EQ(0, rename(b.root.c_str(), root.c_str())) << root;
    // These paths all begin with the old root, so swapping that many leading characters is enough
    // and the rest of each path stays.
    for (std::string* path : {&b.exe, &b.appDir, &b.cfgPath, &b.runtimeDir, &b.jliPath}) {
        path->replace(0, b.root.size(), root);
    }
    // Has to come last: the loop uses the length of the old root, and a new one of another length
    // would cut the paths at the wrong place.
    b.root = root;
}

TEST_F(BadInput, ConfigurationBytesEndInALaunchOrOneLine) {
    const std::string big(10 * 1024 * 1024, 'x');
    // The fixed seed makes the noise the same in every run. It contains line feeds, so a parser
    // sees many lines and not one long one.
    const std::string noise = garbage(64 * 1024, 7);
    struct Case {
        const char* name;
        std::string cfg;
        // The launch case: options before the application path, arguments after it.
        std::vector<std::string> javaOptions;
        // Holds the main class when the configuration names one, then the arguments. It is empty
        // for the rows that set neither, which still launch.
        std::vector<std::string> tail;
        // The failure case: the line, given the configuration path; empty for a launch.
        std::function<std::string(const std::string&)> error;
    };
    // The suffix `s` keeps the NUL bytes; a plain literal would end at the first one. In that row
    // "a.Main\0hidden" reads as "a.Main", "app.main\0class" is a different name and sets no class,
    // "[Java\0Options]" is not the JavaOptions section, and "a\0b" passes as "a".
    const Case cases[] = {
        {"NUL bytes end names and values where the runtime reads them",
         "[Application]\napp.mainclass=a.Main\0hidden\napp.main\0class=b.Other\n"
         "[Java\0Options]\njava-options=-Dignored\n"
         "[JavaOptions]\njava-options=-Dkept\0cut\n[ArgOptions]\narguments=a\0b\n"s,
         {"-Dkept"},
         {"a.Main", "a"},
         nullptr},
        {"binary garbage without a header is ignored", noise, {}, {}, nullptr},
        {"binary garbage in a section names nothing", "[Application]\n" + noise, {}, {}, nullptr},
        {"binary garbage around a header without ']'",
         noise + "\n[Application\n" + noise,
         {},
         {},
         [&](const std::string& path) {
             return "Error parsing [" + path + "] file at " +
                    std::to_string(countLines(noise) + 2) + ": Missing ']' character";
         }},
        {"a 10 MB value on one line", "[ArgOptions]\narguments=" + big, {}, {big}, nullptr},
        {"a 10 MB header line without ']'",
         "[" + big,
         {},
         {},
         [](const std::string& path) {
             return "Error parsing [" + path + "] file at 1: Missing ']' character";
         }},
        {"a 10 MB line that names nothing",
         big + "\n[Application]\napp.mainclass=a.Main",
         {},
         {"a.Main"},
         nullptr},
        {"a header without ']' at the last line, without a line feed",
         "[Application]\napp.mainclass=a.Main\n[JavaOptions",
         {},
         {},
         [](const std::string& path) {
             // The last line counts although no line feed ends it.
             return "Error parsing [" + path + "] file at 3: Missing ']' character";
         }},
        {"an empty file", "", {}, {}, nullptr},
        {"carriage returns only", "\r\r\r\n\r", {}, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const Bundle b = makeStandinBundle(dir.path(), "App", c.cfg);
        const ProcessResult r = run(b.exe);
        // An empty std::function tests false, which marks the launch cases.
        if (c.error) {
            expectFailure(r, c.error(b.cfgPath));
        } else {
            // Puts together the order the runtime must receive: executable, options, application
            // path, then main class and arguments. For the NUL row that is the executable,
            // "-Dkept", the application path option, "a.Main" and "a".
            std::vector<std::string> argv(1, b.exe);
            argv.insert(argv.end(), c.javaOptions.begin(), c.javaOptions.end());
            argv.push_back(kAppPath + b.exe);
            argv.insert(argv.end(), c.tail.begin(), c.tail.end());
            expectLaunch(r, argv);
        }
    }
}

TEST_F(BadInput, BrokenBundlesEndInOneLine) {
    for (const robust::BadBundle& c : robust::badBundles()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The parent is a literal directory name such as "$APPDIR"; no shell is involved that
        // could expand it.
        const Bundle b = makeStandinBundle(c.parent.empty() ? dir.path() : dir / c.parent, "App",
                                           "[Application]\napp.mainclass=a.Main\n");
        // Rows without this function fail through `env` instead, which makes the runtime's
        // JLI_Launch return a nonzero result.
        if (c.breakBundle) {
            c.breakBundle(b);
        }
        Launch launch;
        launch.env = c.env;
        // Ends at once; a launch that waits on its configuration is stopped well before others.
        launch.timeoutSeconds = 20;
        const ProcessResult r = run(b.exe, launch);
        if (c.prefixOnly) {
            expectFailureStartingWith(r, c.line(b));
        } else {
            // expectFailure would not do here, since it also requires that the runtime was not
            // called, and the JLI_Launch rows do call it. That part is compared with the row's own
            // flag below.
            EXPECT_EQ(1, r.exitCode);
            EXPECT_EQ(shown(c.line(b) + "\n"), shown(r.err));
        }
        EXPECT_EQ(c.callsRuntime, fileExists(runs.record()));
    }
}

TEST_F(BadInput, ConfigurationLinkedFromAnotherDirectoryLaunches) {
    const Bundle b = makeStandinBundle(tmp.path(), "App", "");
    writeFile(tmp / "elsewhere/real.cfg", "[Application]\napp.mainclass=a.Main\n");
    // symlink does not replace an existing file, so the empty configuration has to go first.
    unlink(b.cfgPath.c_str());
    // The link's content counts from the directory of the configuration, three levels below the
    // temporary directory, and not from the launcher's working directory.
    makeSymlink("../../../elsewhere/real.cfg", b.cfgPath);
    expectLaunch(run(b.exe), {b.exe, kAppPath + b.exe, "a.Main"});
}

TEST_F(BadInput, ArgumentsThatAreNotUtf8PassUnchanged) {
    const Bundle b = makeStandinBundle(
        tmp.path(), "App", "[Application]\napp.mainclass=a.Main\n[ArgOptions]\narguments=x\n");
    // None of these is valid UTF-8: a byte that never occurs, a lead byte at the end, a lead byte
    // before "(", an encoded surrogate, and a value above U+10FFFF. The last argument has the
    // serial number prefix and is dropped whatever bytes follow.
    const Launch launch(
        {"\xff\xfe", "caf\xe9", "\xc3(", "\xed\xa0\x80", "\xf4\x90\x80\x80", "-psn_\xff"});
    // The configured argument "x" is missing from the expected list: arguments given at the start
    // replace those of the configuration.
    expectLaunch(run(b.exe, launch), {b.exe, kAppPath + b.exe, "a.Main", "\xff\xfe", "caf\xe9",
                                      "\xc3(", "\xed\xa0\x80", "\xf4\x90\x80\x80"});
}

TEST_F(BadInput, MacroValuesThatSettleLateOrNever) {
    const std::string longDir(200, 'p');
    // "$APPDIR" has 7 characters, so 149796 copies fill one megabyte almost exactly. The long
    // parent directory then makes each copy grow to more than 200 bytes.
    const std::size_t names = (std::size_t(1) << 20) / 7;
    // The one macro stands at the very end, behind a megabyte of text, so a pass adds little but
    // has to carry the whole value along.
    const std::string longTail = std::string(std::size_t(1) << 20, '-') + "$ROOTDIR";
    struct Case {
        const char* name;
        std::string parent;  // below the case's directory
        // Needed for a root that ends in '$'. With a root of /t/R$, "$ROOTDIRROOTDIR" becomes
        // "/t/R$ROOTDIR": the '$' joins the text behind it into a new name, and the next pass
        // gives "/t/R/t/R$", where nothing is left to expand.
        std::string root;    // when set, the bundle is moved to this directory below it
        std::string value;   // of "arguments"
        // The argument the runtime receives, given the bundle; null for the failure.
        std::function<std::string(const Bundle&)> expanded;
    };
    const Case cases[] = {
        {"a megabyte of names settles in one pass at 35 MB", longDir, "",
         repeated("$APPDIR", names), [&](const Bundle& b) { return repeated(b.appDir, names); }},
        {"a root ending in '$' completes one name per pass", "", "R$",
         "$ROOTDIR" + repeated("ROOTDIR", 100),
         [](const Bundle& b) {
             return referenceExpansion("$ROOTDIR" + repeated("ROOTDIR", 100),
                                       {{"$APPDIR", b.appDir},
                                        {"$BINDIR", b.root + "/Contents/MacOS"},
                                        {"$ROOTDIR", b.root}});
         }},
        {"installed under a directory named like a macro: grows on every pass", "$APPDIR", "",
         "$APPDIR/a.jar", nullptr},
        {"installed under a directory named like a macro twice: doubles on every pass",
         "$ROOTDIR$ROOTDIR", "", "$ROOTDIR/lib", nullptr},
        {"a megabyte that grows by a few bytes on every pass", "$ROOTDIR", "", longTail, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string cfg =
            "[Application]\napp.mainclass=a.Main\n[ArgOptions]\narguments=" + c.value + "\n";
        // Not const, because moveBundle rewrites the paths in it. The move must come before the
        // start, as the launcher derives the macro values from where it lies.
        Bundle b = makeStandinBundle(c.parent.empty() ? dir.path() : dir / c.parent, "App", cfg);
        if (!c.root.empty()) {
            moveBundle(b, dir / c.root);
        }
        const ProcessResult r = run(b.exe);
        if (c.expanded) {
            expectLaunch(r, {b.exe, kAppPath + b.exe, "a.Main", c.expanded(b)});
        } else {
            // The message quotes the value as configured, not the text it had grown to. For the
            // megabyte value expectFailure compares shortened forms: the first 300 bytes and the
            // total length.
            expectFailure(r, "Macro expansion of \"" + c.value +
                                 "\" value of \"arguments\" property in [ArgOptions] section "
                                 "does not settle");
        }
    }
}

}  // namespace
