// Test support: RAII guards for the environment, standard error and temporary
// directories, file helpers, a process runner, test bundles and their starts against the
// stand-in runtime, and the stand-in's record.
#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Paths of built artifacts.
std::string launcherPath();    // the launcher executable
std::string standinJliPath();  // the stand-in runtime launcher library
std::string sourceDir();
std::string binaryDir();

// Sets (or unsets) an environment variable for its lifetime, then restores it.
class EnvGuard {
public:
    EnvGuard(const std::string& name, const std::string& value);
    explicit EnvGuard(const std::string& name);  // unsets
    ~EnvGuard();

    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    std::string name;
    bool wasSet;
    std::string oldValue;
};

// Redirects a file descriptor into a file while alive; text() flushes the
// standard streams and reads what was written since construction.
class FdCapture {
public:
    explicit FdCapture(int fd);
    ~FdCapture();

    std::string text();

    FdCapture(const FdCapture&) = delete;
    FdCapture& operator=(const FdCapture&) = delete;

private:
    int fd;
    int savedFd;
    std::string file;
};

class StderrCapture : public FdCapture {
public:
    StderrCapture() : FdCapture(2) {}
};

class StdoutCapture : public FdCapture {
public:
    StdoutCapture() : FdCapture(1) {}
};

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it; its path is
// physical (no link, no "." or "..").
class TempDir {
public:
    TempDir();
    // The same below `parent` instead, for instance directly below "/".
    explicit TempDir(const std::string& parent);
    ~TempDir();

    const std::string& path() const { return dir; }
    // path() + "/" + rel
    std::string operator/(const std::string& rel) const;

    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

private:
    std::string dir;
};

// Creates parent directories as needed.
void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);
void makeDirs(const std::string& path);
void makeSymlink(const std::string& target, const std::string& linkPath);
void copyFile(const std::string& from, const std::string& to, bool executable);
bool fileExists(const std::string& path);
// The physical path (every link, "." and ".." resolved); empty, with errno set, when it does
// not resolve.
std::string realPath(const std::string& path);
std::string currentDir();

// Where the launcher looks for the runtime's launcher library below a runtime directory, in the
// order it looks.
// (the launcher's RuntimeLayout.h, written by the build from cmake/macos-target.cmake).
extern const char* const kFirstJliCandidate;
extern const char* const kSecondJliCandidate;

// <parent>/<name>.app laid out as the launcher expects it: a copy of the built
// launcher in Contents/MacOS and its configuration in Contents/app; no runtime.
struct Bundle {
    std::string root;        // <parent>/<name>.app
    std::string exe;         // root/Contents/MacOS/<name>
    std::string appDir;      // root/Contents/app
    std::string cfgPath;     // appDir/<name>.cfg
    std::string runtimeDir;  // root/Contents/runtime
    std::string jliPath;     // runtimeDir/<kFirstJliCandidate>
};

Bundle makeBundle(const std::string& parent, const std::string& name, const std::string& cfg);

// A copy of the stand-in runtime library at `candidate` below `runtimeDir`: a test may break
// the copy in place.
void installStandin(const std::string& runtimeDir,
                    const std::string& candidate = kFirstJliCandidate);

// makeBundle with the stand-in runtime at jliPath.
Bundle makeStandinBundle(const std::string& parent, const std::string& name,
                         const std::string& cfg);

// Variables of the launcher, the stand-in runtime and the Java runtimes that a started launcher
// or runtime must not inherit from the environment the tests run in.
const std::vector<std::string>& inheritedVariables();

// Splits text into lines (without their line feeds); a final line feed ends the last line.
std::vector<std::string> splitLines(const std::string& text);

// A test's name made from a table row's text: each run of characters other than ASCII letters
// and digits becomes one '_', none at either end ("--jdk=DIR after --" is "jdk_DIR_after").
std::string testName(const std::string& text);

struct ProcessOptions {
    std::string cwd;  // empty: inherit
    std::vector<std::pair<std::string, std::string> > setEnv;
    std::vector<std::string> unsetEnv;
    int timeoutSeconds = 120;
    // For a child that does not end by itself: once what it has written on standard output
    // holds this, its process group (the child leads one of its own) is sent SIGTERM.
    std::function<bool(const std::string& out)> endWhen;
};

struct ProcessResult {
    int exitCode = -1;  // -1 when killed by a signal or timed out
    int signal = 0;
    bool timedOut = false;
    bool ended = false;  // ended by ProcessOptions::endWhen
    std::string out;
    std::string err;
};

// Runs `exe` (the path handed to execve, relative to options.cwd if relative)
// with argv = {argv0, args...}; an empty argv0 means exe itself.
ProcessResult runProcess(const std::string& exe, const std::vector<std::string>& args,
                         const ProcessOptions& options = ProcessOptions(),
                         const std::string& argv0 = std::string());

// Waits until `event` holds, however slow the machine; true when it does. The bound, far beyond
// any machine's pace, only turns an event that never comes into a failure of its own.
bool waitFor(const std::function<bool()>& event, int boundSeconds = 240);

// What the stand-in runtime's JLI_Launch received in one call.
struct JliCall {
    std::vector<std::string> argv;
    bool argvNullTerminated = false;
    // The twelve fixed values in call order, as text: "0", "null", "" or a string.
    std::vector<std::string> fixed;
    std::map<std::string, std::string> env;
    // Results of entering main again from inside this call, in order.
    std::vector<int> reentryResults;
};

// The stand-in writes one record per call to the file named by VX_STANDIN_RECORD,
// returns the integer in VX_STANDIN_RESULT (default 0), and with VX_STANDIN_REENTER=N
// enters main N times from the outermost call with argv {"reentry", "-x", "y"}.
std::vector<JliCall> readJliCalls(const std::string& recordFile);

// One start of a launcher against the stand-in runtime.
struct Launch {
    Launch() {}
    explicit Launch(const std::vector<std::string>& args) : args(args) {}

    std::vector<std::string> args;                          // after the launcher's path
    std::vector<std::pair<std::string, std::string> > env;  // on top of a clean environment
    std::string cwd;                                        // empty: the tests' own
    int timeoutSeconds = 60;
};

// Starts launchers with a clean environment (inheritedVariables() unset), each start with
// the stand-in recording into a fresh file of its own.
class StandinRuns {
public:
    // Starts `command` (the launcher, or a tool followed by the launcher) with launch.args
    // after it, and expects it to end by itself, neither timed out nor killed by a signal.
    ProcessResult run(const std::vector<std::string>& command, const Launch& launch = Launch());
    ProcessResult run(const std::string& exe, const Launch& launch = Launch()) {
        return run(std::vector<std::string>{exe}, launch);
    }

    // The options such a start runs with, recording into a fresh file; for runners that start
    // the process in a way of their own.
    ProcessOptions options(const Launch& launch);

    // The record file of the latest start; it exists only when the runtime was called.
    const std::string& record() const { return recordFile; }
    std::vector<JliCall> calls() const { return readJliCalls(recordFile); }

private:
    TempDir dir;
    std::string recordFile;
    int runs = 0;
};

}  // namespace testsupport

#endif  // TESTSUPPORT_H
