// The shared rows of broken bundles: configurations that cannot be read or parsed, runtimes
// that cannot launch, values that never settle.
#include "BadBundles.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

using testsupport::Bundle;

namespace robust {

namespace {

// A Unix socket bound at `path`; the file stays when the socket is closed.
void makeSocketFile(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zeroed because the copy below writes no terminating null; the bytes left over after the path
    // provide it.
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // Strictly less, so that at least one zero byte remains behind the path. A long temporary
    // directory can reach this limit, since sun_path holds only about a hundred bytes.
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    path.copy(address.sun_path, path.size());
    // This call creates the file. It fails if the name exists, so the configuration must be gone
    // by then; replaceCfg sees to that.
    EXPECT_EQ(0, bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address))) << path;
    close(fd);
}

// The configuration replaced by what `make` puts at its path.
std::function<void(const Bundle&)> replaceCfg(std::function<void(const std::string&)> make) {
    // `make` is captured by value because the returned function is kept in a table and called long
    // after replaceCfg has returned.
    return [make](const Bundle& b) {
        // Comes first because mkfifo, symlink and bind all refuse a name that exists. With a
        // `make` that does nothing, this step alone produces the case without a configuration.
        unlink(b.cfgPath.c_str());
        make(b.cfgPath);
    };
}

std::function<void(const Bundle&)> writeCfg(const std::string& text) {
    // Holds its own copy of the text, as the row outlives the string passed in.
    return [text](const Bundle& b) { testsupport::writeFile(b.cfgPath, text); };
}

std::function<std::string(const Bundle&)> text(const std::string& line) {
    // Ignores the bundle: it gives a fixed message the same type as the messages that contain a
    // path.
    return [line](const Bundle&) { return line; };
}

// Used directly as a row's `line`. The path is known only after the test has made the bundle, so a
// row stores a function and not a finished string.
std::string notRegular(const Bundle& b) {
    return "Launcher config file \"" + b.cfgPath + "\" is not a regular file";
}

std::function<std::string(const Bundle&)> openError(const std::string& reason) {
    // With an empty reason the result stops right after "file: ", which suits a row that compares
    // only the start of the line.
    return
        [reason](const Bundle& b) { return "Error opening \"" + b.cfgPath + "\" file: " + reason; };
}

std::string dlopenError(const Bundle& b) {
    // Ends where the loader's own text begins, so a row that uses it must set prefixOnly; an exact
    // comparison would never match.
    return "dlopen(" + b.jliPath + ") failed. Error: ";
}

}  // namespace

// The rows hold no state of a run: the functions in them get the bundle as an argument, so several
// tests can walk the same table. A row breaks one thing and leaves the rest launchable, so that
// the expected line can have only one cause.
const std::vector<BadBundle>& badBundles() {
    using testsupport::makeDirs;
    using testsupport::makeSymlink;
    // Built on the first call and kept until the process ends. The values follow the order of the
    // fields in BadBundle, and the two flags at the end are prefixOnly and then callsRuntime;
    // swapping them would still compile.
    static const std::vector<BadBundle> rows = {
        // A configuration that is no regular file: reading it could wait for a writer (a FIFO)
        // or never end (/dev/zero).
        {"configuration that is a directory",
         "",
         replaceCfg(makeDirs),
         {},
         notRegular,
         false,
         false},
        {"configuration that is a FIFO without a writer",
         "",
         replaceCfg([](const std::string& path) { ASSERT_EQ(0, mkfifo(path.c_str(), 0644)); }),
         {},
         notRegular,
         false,
         false},
        {"configuration that links to /dev/zero",
         "",
         replaceCfg([](const std::string& path) { makeSymlink("/dev/zero", path); }),
         {},
         notRegular,
         false,
         false},
        {"configuration that links to /dev/null",
         "",
         replaceCfg([](const std::string& path) { makeSymlink("/dev/null", path); }),
         {},
         notRegular,
         false,
         false},
        // The system refuses to open a socket; its reason follows.
        {"configuration that is a socket",
         "",
         replaceCfg(makeSocketFile),
         {},
         openError(""),
         true,
         false},
        {"configuration that is a dangling link",
         "",
         replaceCfg([](const std::string& path) { makeSymlink(path + ".missing", path); }),
         {},
         openError("No such file or directory"),
         false,
         false},
        {"configuration that links to itself",
         "",
         replaceCfg([](const std::string& path) { makeSymlink(path, path); }),
         {},
         openError("Too many levels of symbolic links"),
         false,
         false},
        {"no configuration",
         "",
         replaceCfg([](const std::string&) {}),
         {},
         openError("No such file or directory"),
         false,
         false},
        {"a header without ']'",
         "",
         writeCfg("[Application]\napp.mainclass=a.Main\n[JavaOptions\n"),
         {},
         [](const Bundle& b) {
             return "Error parsing [" + b.cfgPath + "] file at 3: Missing ']' character";
         },
         false,
         false},
        {"a relative runtime directory",
         "",
         writeCfg("[Application]\napp.mainclass=a.Main\napp.runtime=rt\n"),
         {},
         text("Java runtime directory \"rt\" is not an absolute path"),
         false,
         false},
        {"no runtime",
         "",
         [](const Bundle& b) { unlink(b.jliPath.c_str()); },
         {},
         [](const Bundle& b) {
             // The row deletes only the library, yet the message names the runtime directory that
             // was searched, not the file.
             return "Failed to find JVM in \"" + b.runtimeDir + "\" directory.";
         },
         false,
         false},
        // The loader's own reason follows.
        {"a text file as the runtime library",
         "",
         [](const Bundle& b) { testsupport::writeFile(b.jliPath, "not a library\n"); },
         {},
         dlopenError,
         true,
         false},
        {"an empty file as the runtime library",
         "",
         [](const Bundle& b) { testsupport::writeFile(b.jliPath, ""); },
         {},
         dlopenError,
         true,
         false},
        {"a runtime library without JLI_Launch",
         "",
         [](const Bundle& b) { testsupport::copyFile(noJliLibraryPath(), b.jliPath, false); },
         {},
         [](const Bundle& b) { return "dlsym(" + b.jliPath + ", JLI_Launch) failed. Error: "; },
         true,
         false},
        {"JLI_Launch returns 7",
         "",
         nullptr,
         {{"VX_STANDIN_RESULT", "7"}},
         text("Failed to launch JVM"),
         false,
         true},
        {"JLI_Launch returns -1",
         "",
         nullptr,
         {{"VX_STANDIN_RESULT", "-1"}},
         text("Failed to launch JVM"),
         false,
         true},
        // Installed under a directory named like a macro, the value grows on every pass.
        {"a macro value that never settles",
         "$APPDIR",
         writeCfg("[Application]\napp.mainclass=a.Main\n[ArgOptions]\narguments=$APPDIR/a.jar\n"),
         {},
         text("Macro expansion of \"$APPDIR/a.jar\" value of \"arguments\" property in "
              "[ArgOptions] section does not settle"),
         false,
         false},
    };
    // A reference into the static table, so callers may keep it or pointers to its rows.
    return rows;
}

std::string noJliLibraryPath() {
    // The macro has to be supplied by the build as a string. The row that uses this path copies
    // the file over the bundle's runtime library: it then loads, but the symbol lookup fails.
    return VX_NOJLI_PATH;
}

}  // namespace robust
