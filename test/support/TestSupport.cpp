// Test support: RAII guards, file helpers, the process runner and the stand-in record reader.
#include "TestSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "ChildControl.h"
#include "RuntimeLayout.h"

namespace testsupport {

namespace {

// The message ends with the text of errno as it stands at the call, so any cleanup done before it
// has to save errno and put it back, as the TempDir constructor does.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// An empty TMPDIR counts as unset.
std::string tempRoot() {
    const char* t = std::getenv("TMPDIR");
    return (t && *t) ? t : "/tmp";
}

// mkstemp replaces the X's in place, so it gets a writable, null-terminated copy of the pattern.
// The file exists, empty and closed, on return: redirect and the child in runControlledProcess
// open it without O_CREAT and rely on that. Removing it is up to the caller.
std::string makeTempFile() {
    std::string pattern = tempRoot() + "/vxcap.XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd < 0) {
        fail("mkstemp");
    }
    close(fd);
    return buf.data();
}

void removeTree(const std::string& path) {
    // lstat, not stat: a link is removed itself and the tree it points to is left alone. A path
    // that is already gone ends the call quietly.
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string name = e->d_name;
                if (name != "." && name != "..") {
                    removeTree(path + "/" + name);
                }
            }
            closedir(d);
        }
        // rmdir takes only an empty directory, so the entries have to go first.
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

// Returns a duplicate of the original descriptor. restore needs it to undo the redirection, and
// closes it.
int redirect(int fd, const std::string& file) {
    int saved = dup(fd);
    int target = open(file.c_str(), O_WRONLY | O_TRUNC);
    if (saved < 0 || target < 0) {
        fail("redirect");
    }
    dup2(target, fd);
    close(target);
    return saved;
}

void restore(int fd, int saved) {
    if (saved >= 0) {
        dup2(saved, fd);
        close(saved);
    }
}

// Text can wait in the C++ streams and in C stdio; fflush(nullptr) covers every open C output
// stream. It has to run before a descriptor changes its destination, or buffered text ends up on
// the wrong side of the switch.
void flushStandardStreams() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
}

// A backslash and 'n' become a line feed; a backslash before another character gives that
// character. Both are consumed together, so two backslashes followed by 'n' give one backslash and
// a plain 'n'. A lone backslash at the end is kept.
std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            ++i;
            out += (s[i] == 'n') ? '\n' : s[i];
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

std::string launcherPath() {
    return VX_LAUNCHER_PATH;
}
std::string standinJliPath() {
    return VX_STANDIN_JLI_PATH;
}
std::string sourceDir() {
    return VX_SOURCE_DIR;
}
std::string binaryDir() {
    return VX_BINARY_DIR;
}

EnvGuard::EnvGuard(const std::string& name, const std::string& value) : name(name) {
    const char* old = std::getenv(name.c_str());
    wasSet = old != nullptr;
    // The value is copied because the pointer from getenv may not outlive the setenv below. wasSet
    // tells a variable that was empty from one that was not set, which the destructor must restore
    // differently.
    oldValue = old ? old : "";
    setenv(name.c_str(), value.c_str(), 1);
}

EnvGuard::EnvGuard(const std::string& name) : name(name) {
    const char* old = std::getenv(name.c_str());
    wasSet = old != nullptr;
    oldValue = old ? old : "";
    unsetenv(name.c_str());
}

// Guards of the same variable must end in the reverse order of their creation, as nested scopes
// do; otherwise an outer value is put back too early.
EnvGuard::~EnvGuard() {
    if (wasSet) {
        setenv(name.c_str(), oldValue.c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

FdCapture::FdCapture(int fd) : fd(fd), file(makeTempFile()) {
    // Text written before the capture still belongs to the old destination, so it is flushed
    // before the switch.
    flushStandardStreams();
    savedFd = redirect(fd, file);
}

FdCapture::~FdCapture() {
    // Flushed while still redirected, so that captured text does not surface on the restored
    // descriptor.
    flushStandardStreams();
    restore(fd, savedFd);
    unlink(file.c_str());
}

// Reads through a descriptor of its own, so the capture goes on undisturbed, and a later call
// returns the earlier text again along with the new.
std::string FdCapture::text() {
    flushStandardStreams();
    return readFile(file);
}

TempDir::TempDir() : TempDir(tempRoot()) {}

TempDir::TempDir(const std::string& parent) {
    std::string pattern = parent + "/vxtest.XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        fail("mkdtemp");
    }
    // The parent may itself be reached through a link (/tmp on macOS); tests compare
    // against the paths the launcher finds, which are physical.
    dir = realPath(buf.data());
    if (dir.empty()) {
        // rmdir may change errno, which fail is about to report. The directory is removed here
        // because a constructor that throws gets no destructor call.
        const int error = errno;
        rmdir(buf.data());
        errno = error;
        fail("realpath " + std::string(buf.data()));
    }
}

TempDir::~TempDir() {
    removeTree(dir);
}

std::string TempDir::operator/(const std::string& rel) const {
    return dir + "/" + rel;
}

// Makes one prefix per slash, shortest first. For "/a/b" the prefixes are "" (skipped), "/a" and
// "/a/b"; then pos is 5, past the size of 4, and the loop ends. EEXIST is accepted, so existing
// parents are fine.
void makeDirs(const std::string& path) {
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) {
            next = path.size();
        }
        const std::string sofar = path.substr(0, next);
        if (!sofar.empty() && mkdir(sofar.c_str(), 0755) != 0 && errno != EEXIST) {
            fail("mkdir " + sofar);
        }
        pos = next + 1;
    }
}

void writeFile(const std::string& path, const std::string& content) {
    size_t slash = path.rfind('/');
    // A bare name, or a file directly below "/", has no parent to create.
    if (slash != std::string::npos && slash > 0) {
        makeDirs(path.substr(0, slash));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // This also catches a failed open, which leaves the stream in a failed state.
    if (!out) {
        fail("write " + path);
    }
}

// A file that cannot be opened reads as empty, without an error. readJliCalls builds on this: no
// record file means no calls.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void makeSymlink(const std::string& target, const std::string& linkPath) {
    size_t slash = linkPath.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        makeDirs(linkPath.substr(0, slash));
    }
    // The target is stored as given and need not exist. An existing linkPath is an error, not
    // replaced.
    if (symlink(target.c_str(), linkPath.c_str()) != 0) {
        fail("symlink " + linkPath);
    }
}

void copyFile(const std::string& from, const std::string& to, bool executable) {
    writeFile(to, readFile(from));
    if (executable) {
        chmod(to.c_str(), 0755);
    }
}

bool fileExists(const std::string& path) {
    struct stat st;
    // stat follows links, so a link whose target is missing counts as not existing.
    return stat(path.c_str(), &st) == 0;
}

std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string currentDir() {
    std::vector<char> buf(4096);
    if (!getcwd(buf.data(), buf.size())) {
        fail("getcwd");
    }
    return buf.data();
}

const char* const kFirstJliCandidate = kRuntimeLauncherLibraries[0];
const char* const kSecondJliCandidate = kRuntimeLauncherLibraries[1];

// With parent "/t" and name "Demo", exe is "/t/Demo.app/Contents/MacOS/Demo" and cfgPath
// "/t/Demo.app/Contents/app/Demo.cfg". The directories appear as writeFile creates parents;
// runtimeDir and jliPath are only named here, and installStandin fills them.
Bundle makeBundle(const std::string& parent, const std::string& name, const std::string& cfg) {
    Bundle b;
    b.root = parent + "/" + name + ".app";
    b.exe = b.root + "/Contents/MacOS/" + name;
    b.appDir = b.root + "/Contents/app";
    b.cfgPath = b.appDir + "/" + name + ".cfg";
    b.runtimeDir = b.root + "/Contents/runtime";
    b.jliPath = b.runtimeDir + "/" + kFirstJliCandidate;
    copyFile(launcherPath(), b.exe, true);
    writeFile(b.cfgPath, cfg);
    return b;
}

void installStandin(const std::string& runtimeDir, const std::string& candidate) {
    copyFile(standinJliPath(), runtimeDir + "/" + candidate, false);
}

Bundle makeStandinBundle(const std::string& parent, const std::string& name,
                         const std::string& cfg) {
    const Bundle b = makeBundle(parent, name, cfg);
    installStandin(b.runtimeDir);
    return b;
}

const std::vector<std::string>& inheritedVariables() {
    // Built once, on the first call; the returned reference stays valid for later ones.
    static const std::vector<std::string> names = [] {
        // What the bundle tool keeps from its children (the Java runtimes' options, the
        // launcher's trace), from the tool's list; the launcher's library path, the stand-in's
        // and a Linux runtime's, whose library path makes it start the process anew.
        std::vector<std::string> all = {"DYLD_LIBRARY_PATH", "VX_STANDIN_RECORD",
                                        "VX_STANDIN_RESULT", "VX_STANDIN_REENTER",
                                        "LD_LIBRARY_PATH"};
        // The names are separated by white space, which >> skips.
        std::istringstream scrubbed(VX_SCRUBBED_VARIABLES);
        for (std::string name; scrubbed >> name;) {
            all.push_back(name);
        }
        return all;
    }();
    return names;
}

// "a\n\nb" gives "a", "" and "b"; "a\n" gives only "a", and empty text gives no lines.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return lines;
}

std::string testName(const std::string& text) {
    std::string name;
    // A gap is only remembered, and written as '_' once another kept character follows; that is
    // why none appears at either end. Different texts can give the same name: "a b" and "a-b" both
    // become "a_b".
    bool gap = false;
    for (const char c : text) {
        const bool kept =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!kept) {
            gap = true;
            continue;
        }
        if (gap && !name.empty()) {
            name += '_';
        }
        gap = false;
        name += c;
    }
    return name;
}

ProcessResult runProcess(const std::string& exe, const std::vector<std::string>& args,
                         const ProcessOptions& options, const std::string& argv0) {
    return runControlledProcess(exe, args, options, argv0, ChildControl());
}

// The child writes to files rather than pipes, so large output cannot block it while the parent
// only polls. The child sets up descriptors, directory, environment and group, then calls
// control.beforeExec and execs; the parent calls control.started, then polls until the child ends
// or the deadline passes.
ProcessResult runControlledProcess(const std::string& exe, const std::vector<std::string>& args,
                                   const ProcessOptions& options, const std::string& argv0,
                                   const ChildControl& control) {
    const std::string outFile = makeTempFile();
    const std::string errFile = makeTempFile();

    std::vector<std::string> argvStrings;
    argvStrings.push_back(argv0.empty() ? exe : argv0);
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argvPtrs;
    // The pointers lead into argvStrings, which must not change from here until the exec.
    for (std::string& s : argvStrings) {
        argvPtrs.push_back(&s[0]);
    }
    argvPtrs.push_back(nullptr);

    // fork copies unwritten buffers, so they are emptied first and the child starts with none of
    // the parent's text pending.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(outFile.c_str(), O_WRONLY | O_TRUNC);
        int err = open(errFile.c_str(), O_WRONLY | O_TRUNC);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) {
            // _exit skips the exit handlers and static destructors inherited from the test
            // process. A caller sees 126 for a failed chdir and 127 for a failed exec.
            _exit(126);
        }
        // Unset comes before set, so a variable in both lists ends up set; within setEnv the last
        // entry for a name wins.
        for (const std::string& name : options.unsetEnv) {
            unsetenv(name.c_str());
        }
        for (const auto& kv : options.setEnv) {
            setenv(kv.first.c_str(), kv.second.c_str(), 1);
        }
        if (options.endWhen) {
            // The group gets the child's pid as its number, which the kill(-pid) below depends on.
            setpgid(0, 0);
        }
        if (control.beforeExec) {
            control.beforeExec();
        }
        execv(exe.c_str(), argvPtrs.data());
        _exit(127);
    }

    ProcessResult result;
    int status = 0;
    // When started returns false, the status it filled in is taken as the final one and the loop
    // is skipped, since a child already collected cannot be waited for again.
    bool ended = control.started && !control.started(pid, status);
    // Taken after started has returned, so time spent in that hook does not count against the
    // timeout.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    for (int polls = 0; !ended; ++polls) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            break;
        }
        if (r < 0 && errno != EINTR) {
            fail("waitpid");
        }
        // The output is read every 50 ms: a runtime's class loading log is large.
        if (options.endWhen && !result.ended && polls % 10 == 0 &&
            options.endWhen(readFile(outFile))) {
            // The negative pid signals the whole group, including processes the child started.
            // Setting ended stops further checks, so the signal goes out once; the loop then still
            // waits for the child to end, within the same deadline.
            kill(-pid, SIGTERM);
            result.ended = true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so a blocking wait is enough to collect the child.
            waitpid(pid, &status, 0);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // After a timeout exitCode stays -1 and signal 0, so the runner's own SIGKILL is not reported
    // as the child's; the output so far is still returned.
    if (!result.timedOut) {
        if (WIFEXITED(status)) {
            result.exitCode = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            result.signal = WTERMSIG(status);
        }
    }
    result.out = readFile(outFile);
    result.err = readFile(errFile);
    unlink(outFile.c_str());
    unlink(errFile.c_str());
    return result;
}

bool waitFor(const std::function<bool()>& event, int boundSeconds) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
    // The event is tested before the bound, so it is tested at least once even with a bound of 0.
    // It may be called many times.
    while (!event()) {
        if (std::chrono::steady_clock::now() > bound) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

ProcessOptions StandinRuns::options(const Launch& launch) {
    // Each call moves on to a new name (record1, record2, ...), and record() and calls() follow
    // it. Read the results of one start before asking for the options of the next.
    recordFile = dir / ("record" + std::to_string(++runs));
    ProcessOptions options;
    options.cwd = launch.cwd;
    options.unsetEnv = inheritedVariables();
    options.setEnv.push_back({"VX_STANDIN_RECORD", recordFile});
    // Added last, so a variable in launch.env overrides one set above.
    options.setEnv.insert(options.setEnv.end(), launch.env.begin(), launch.env.end());
    options.timeoutSeconds = launch.timeoutSeconds;
    return options;
}

ProcessResult StandinRuns::run(const std::vector<std::string>& command, const Launch& launch) {
    // command must hold at least the program. {tool, launcher} with launch.args {"-x"} starts the
    // tool with the arguments launcher and "-x".
    std::vector<std::string> args(command.begin() + 1, command.end());
    args.insert(args.end(), launch.args.begin(), launch.args.end());
    const ProcessResult r = runProcess(command[0], args, options(launch));
    // Expectations rather than assertions: the test goes on and the caller still gets the result.
    EXPECT_FALSE(r.timedOut) << command.back();
    EXPECT_EQ(0, r.signal) << command.back();
    return r;
}

// Records nest when main is entered again from inside a call. Calls are listed in the order they
// began, and a plain line belongs to the innermost open one: after BEGIN, BEGIN, END, the next
// "arg" goes to call 0 again. Keys not known here are ignored.
std::vector<JliCall> readJliCalls(const std::string& recordFile) {
    std::vector<JliCall> calls;
    // Indexes rather than pointers, because growing calls may move its elements.
    std::vector<int> open;  // indexes into calls of records not yet ended
    for (const std::string& l : splitLines(readFile(recordFile))) {
        const size_t sp = l.find(' ');
        const std::string key = l.substr(0, sp);
        // A line without a space is all key, with an empty value.
        const std::string value = sp == std::string::npos ? "" : l.substr(sp + 1);
        if (key == "BEGIN") {
            calls.emplace_back();
            open.push_back(static_cast<int>(calls.size()) - 1);
        } else if (key == "END") {
            open.pop_back();
        } else if (key == "reentry") {
            // The line names its call by index instead of relying on the open records: "reentry 0
            // 3" adds 3 to calls[0]. An index out of range is dropped.
            std::istringstream ss(value);
            int index = 0;
            int res = 0;
            ss >> index >> res;
            if (index >= 0 && index < static_cast<int>(calls.size())) {
                calls[index].reentryResults.push_back(res);
            }
        } else if (!open.empty()) {
            JliCall& call = calls[open.back()];
            if (key == "arg") {
                call.argv.push_back(unescape(value));
            } else if (key == "argvnull") {
                call.argvNullTerminated = value == "1";
            } else if (key == "fixed") {
                call.fixed.push_back(unescape(value));
            } else if (key == "env") {
                const std::string kv = unescape(value);
                // Split at the first '=', so the value may hold more: "A=b=c" gives A the value
                // "b=c".
                const size_t eq = kv.find('=');
                call.env[kv.substr(0, eq)] = eq == std::string::npos ? "" : kv.substr(eq + 1);
            }
        }
    }
    return calls;
}

}  // namespace testsupport
