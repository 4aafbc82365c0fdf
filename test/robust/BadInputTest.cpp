// Bad input end to end: each case ends in a launch, or in exit code 1 with one line on stderr.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BadInput.h"
#include "ReferenceExpansion.h"
#include "RobustSupport.h"
#include "TestSupport.h"

using namespace testsupport;
using namespace std::string_literals;
using robust::BadInput;
using robust::kAppPath;
using robust::Launch;
using robust::StandinBundle;
using testsupport::referenceExpansion;
using testsupport::repeated;

namespace {

// Deterministic bytes of every value except '[', so no line is a section header.
std::string garbage(std::size_t size, std::uint32_t seed) {
    std::string out(size, '\0');
    for (char& c : out) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
        if (c == '[') {
            c = ']';
        }
    }
    return out;
}

int countLines(const std::string& s) {
    int n = 0;
    for (char c : s) {
        n += c == '\n' ? 1 : 0;
    }
    return n;
}

// Moves the whole bundle to `root`, a directory whose name need not end in ".app".
void moveBundle(StandinBundle& b, const std::string& root) {
    ASSERT_EQ(0, rename(b.root.c_str(), root.c_str())) << root;
    for (std::string* path : {&b.exe, &b.appDir, &b.cfgPath, &b.runtimeDir, &b.jliPath}) {
        path->replace(0, b.root.size(), root);
    }
    b.root = root;
}

TEST_F(BadInput, ConfigurationBytesEndInALaunchOrOneLine) {
    const std::string big(10 * 1024 * 1024, 'x');
    const std::string noise = garbage(64 * 1024, 7);
    struct Case {
        const char* name;
        std::string cfg;
        // The launch case: options before the application path, arguments after it.
        std::vector<std::string> javaOptions;
        std::vector<std::string> tail;
        // The failure case: the line, given the configuration path; empty for a launch.
        std::function<std::string(const std::string&)> error;
    };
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
             return "Error parsing [" + path + "] file at 3: Missing ']' character";
         }},
        {"an empty file", "", {}, {}, nullptr},
        {"carriage returns only", "\r\r\r\n\r", {}, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const StandinBundle b(dir.path(), "App", c.cfg);
        const ProcessResult r = run(b);
        if (c.error) {
            expectFailure(r, c.error(b.cfgPath));
        } else {
            std::vector<std::string> argv(1, b.exe);
            argv.insert(argv.end(), c.javaOptions.begin(), c.javaOptions.end());
            argv.push_back(kAppPath + b.exe);
            argv.insert(argv.end(), c.tail.begin(), c.tail.end());
            expectLaunch(r, argv);
        }
    }
}

// A Unix socket bound at `path`; the file stays when the socket is closed.
void makeSocketFile(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    path.copy(address.sun_path, path.size());
    EXPECT_EQ(0, bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address))) << path;
    close(fd);
}

TEST_F(BadInput, ConfigurationThatIsNoRegularFile) {
    const auto notRegular = [](const std::string& path) {
        return "Launcher config file \"" + path + "\" is not a regular file";
    };
    struct Case {
        const char* name;
        std::function<void(const StandinBundle&)> replaceCfg;
        // The whole line, or its start when the system's text follows; empty: it launches.
        std::function<std::string(const std::string&)> error;
        bool prefixOnly;
    };
    const Case cases[] = {
        {"a directory",
         [](const StandinBundle& b) {
             unlink(b.cfgPath.c_str());
             makeDirs(b.cfgPath);
         },
         notRegular, false},
        // Opened for reading, a FIFO without a writer would wait for one for ever.
        {"a FIFO without a writer",
         [](const StandinBundle& b) {
             unlink(b.cfgPath.c_str());
             ASSERT_EQ(0, mkfifo(b.cfgPath.c_str(), 0644));
         },
         notRegular, false},
        // Read to its end, /dev/zero would never end.
        {"a link to /dev/zero",
         [](const StandinBundle& b) {
             unlink(b.cfgPath.c_str());
             makeSymlink("/dev/zero", b.cfgPath);
         },
         notRegular, false},
        {"a link to /dev/null",
         [](const StandinBundle& b) {
             unlink(b.cfgPath.c_str());
             makeSymlink("/dev/null", b.cfgPath);
         },
         notRegular, false},
        // The system refuses to open a socket; its reason follows.
        {"a socket",
         [](const StandinBundle& b) {
             unlink(b.cfgPath.c_str());
             makeSocketFile(b.cfgPath);
         },
         [](const std::string& path) { return "Error opening \"" + path + "\" file: "; }, true},
        {"a dangling link",
         [](const StandinBundle& b) {
             unlink(b.cfgPath.c_str());
             makeSymlink(b.appDir + "/missing.cfg", b.cfgPath);
         },
         [](const std::string& path) {
             return "Error opening \"" + path + "\" file: No such file or directory";
         },
         false},
        {"a link to itself",
         [](const StandinBundle& b) {
             unlink(b.cfgPath.c_str());
             makeSymlink(b.cfgPath, b.cfgPath);
         },
         [](const std::string& path) {
             return "Error opening \"" + path + "\" file: Too many levels of symbolic links";
         },
         false},
        {"missing", [](const StandinBundle& b) { unlink(b.cfgPath.c_str()); },
         [](const std::string& path) {
             return "Error opening \"" + path + "\" file: No such file or directory";
         },
         false},
        {"a link to a regular file in another directory",
         [](const StandinBundle& b) {
             const std::string real = b.root + "/../elsewhere/real.cfg";
             writeFile(real, "[Application]\napp.mainclass=a.Main\n");
             unlink(b.cfgPath.c_str());
             makeSymlink("../../../elsewhere/real.cfg", b.cfgPath);
         },
         nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const StandinBundle b(dir.path(), "App", "[Application]\napp.mainclass=a.Main\n");
        c.replaceCfg(b);
        // Ends at once; a launch that waits on its configuration is stopped well before the others.
        const ProcessResult r = run(b, Launch(), 10);
        if (!c.error) {
            expectLaunch(r, {b.exe, kAppPath + b.exe, "a.Main"});
        } else if (c.prefixOnly) {
            expectFailureStartingWith(r, c.error(b.cfgPath));
            EXPECT_FALSE(fileExists(record)) << "the runtime was called";
        } else {
            expectFailure(r, c.error(b.cfgPath));
        }
    }
}

TEST_F(BadInput, RuntimeThatCannotLaunch) {
    struct Case {
        const char* name;
        std::function<void(const StandinBundle&)> breakRuntime;
        std::vector<std::pair<std::string, std::string> > env;
        // The whole line, or its start when the loader's text follows.
        std::function<std::string(const StandinBundle&)> line;
        bool prefixOnly;
    };
    const Case cases[] = {
        {"a text file as the library",
         [](const StandinBundle& b) { writeFile(b.jliPath, "not a library\n"); },
         {},
         [](const StandinBundle& b) { return "dlopen(" + b.jliPath + ") failed. Error: "; },
         true},
        {"an empty file as the library",
         [](const StandinBundle& b) { writeFile(b.jliPath, ""); },
         {},
         [](const StandinBundle& b) { return "dlopen(" + b.jliPath + ") failed. Error: "; },
         true},
        {"a library without JLI_Launch",
         [](const StandinBundle& b) { copyFile(robust::noJliLibraryPath(), b.jliPath, false); },
         {},
         [](const StandinBundle& b) {
             return "dlsym(" + b.jliPath + ", JLI_Launch) failed. Error: ";
         },
         true},
        {"JLI_Launch returns 7",
         nullptr,
         {{"VX_STANDIN_RESULT", "7"}},
         [](const StandinBundle&) { return std::string("Failed to launch JVM"); },
         false},
        {"JLI_Launch returns -1",
         nullptr,
         {{"VX_STANDIN_RESULT", "-1"}},
         [](const StandinBundle&) { return std::string("Failed to launch JVM"); },
         false},
        {"no runtime at all",
         [](const StandinBundle& b) { unlink(b.jliPath.c_str()); },
         {},
         [](const StandinBundle& b) {
             return "Failed to find JVM in \"" + b.root + "/Contents/runtime\" directory.";
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const StandinBundle b(dir.path(), "App", "[Application]\napp.mainclass=a.Main\n");
        if (c.breakRuntime) {
            c.breakRuntime(b);
        }
        Launch launch;
        launch.env = c.env;
        const ProcessResult r = run(b, launch);
        if (c.prefixOnly) {
            expectFailureStartingWith(r, c.line(b));
        } else {
            EXPECT_EQ(1, r.exitCode);
            EXPECT_EQ(c.line(b) + "\n", r.err);
        }
    }
}

TEST_F(BadInput, ArgumentsThatAreNotUtf8PassUnchanged) {
    const StandinBundle b(tmp.path(), "App",
                          "[Application]\napp.mainclass=a.Main\n[ArgOptions]\narguments=x\n");
    Launch launch;
    launch.args = {"\xff\xfe", "caf\xe9", "\xc3(", "\xed\xa0\x80", "\xf4\x90\x80\x80", "-psn_\xff"};
    expectLaunch(run(b, launch), {b.exe, kAppPath + b.exe, "a.Main", "\xff\xfe", "caf\xe9", "\xc3(",
                                  "\xed\xa0\x80", "\xf4\x90\x80\x80"});
}

TEST_F(BadInput, MacroValuesThatSettleLateOrNever) {
    const std::string longDir(200, 'p');
    const std::size_t names = (std::size_t(1) << 20) / 7;
    const std::string longTail = std::string(std::size_t(1) << 20, '-') + "$ROOTDIR";
    struct Case {
        const char* name;
        std::string parent;  // below the case's directory
        std::string root;    // when set, the bundle is moved to this directory below it
        std::string value;   // of "arguments"
        // The argument the runtime receives, given the bundle; null for the failure.
        std::function<std::string(const StandinBundle&)> expanded;
    };
    const Case cases[] = {
        {"a megabyte of names settles in one pass at 35 MB", longDir, "",
         repeated("$APPDIR", names),
         [&](const StandinBundle& b) { return repeated(b.appDir, names); }},
        {"a root ending in '$' completes one name per pass", "", "R$",
         "$ROOTDIR" + repeated("ROOTDIR", 100),
         [](const StandinBundle& b) {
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
        StandinBundle b(c.parent.empty() ? dir.path() : dir / c.parent, "App", cfg);
        if (!c.root.empty()) {
            moveBundle(b, dir / c.root);
        }
        const ProcessResult r = run(b);
        if (c.expanded) {
            expectLaunch(r, {b.exe, kAppPath + b.exe, "a.Main", c.expanded(b)});
        } else {
            expectFailure(r, "Macro expansion of \"" + c.value +
                                 "\" value of \"arguments\" property in [ArgOptions] section "
                                 "does not settle");
        }
    }
}

}  // namespace
