// Bundles with the stand-in runtime, and starting their launcher directly, under a tool or stopped
// at exec.
#include "RobustSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

using namespace testsupport;

namespace robust {

namespace {

// Variables of the launcher and the stand-in that a test run must not inherit.
const char* const inheritedNames[] = {"VORNALIX_DEBUG",    "DYLD_LIBRARY_PATH",
                                      "VX_STANDIN_RESULT", "VX_STANDIN_REENTER",
                                      "VX_STANDIN_RECORD", "JAVA_TOOL_OPTIONS"};

std::string makeTempFile() {
    const char* t = std::getenv("TMPDIR");
    std::string pattern = std::string((t && *t) ? t : "/tmp") + "/vxrobust.XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = mkstemp(buf.data());
    if (fd < 0) {
        throw std::runtime_error(std::string("mkstemp: ") + std::strerror(errno));
    }
    close(fd);
    return buf.data();
}

ProcessOptions optionsFor(const Launch& launch, const std::string& record, int timeoutSeconds) {
    ProcessOptions options;
    options.cwd = launch.cwd;
    options.unsetEnv.assign(std::begin(inheritedNames), std::end(inheritedNames));
    options.setEnv.push_back({"VX_STANDIN_RECORD", record});
    options.setEnv.insert(options.setEnv.end(), launch.env.begin(), launch.env.end());
    options.timeoutSeconds = timeoutSeconds;
    return options;
}

}  // namespace

Bundle::Bundle(const std::string& parent, const std::string& name, const std::string& cfg) {
    root = parent + "/" + name + ".app";
    exe = root + "/Contents/MacOS/" + name;
    appDir = root + "/Contents/app";
    cfgPath = appDir + "/" + name + ".cfg";
    jliPath = root + "/Contents/runtime/Contents/Home/lib/libjli.dylib";
    copyFile(launcherPath(), exe, true);
    writeFile(cfgPath, cfg);
    copyFile(standinJliPath(), jliPath, false);
}

ProcessResult runWithRecord(const std::vector<std::string>& command, const Launch& launch,
                            const std::string& record, int timeoutSeconds) {
    std::vector<std::string> args(command.begin() + 1, command.end());
    args.insert(args.end(), launch.args.begin(), launch.args.end());
    return runProcess(command[0], args, optionsFor(launch, record, timeoutSeconds));
}

ProcessResult runStoppedAtExec(const std::string& exe, const Launch& launch,
                               const std::string& record, const std::function<void()>& whileStopped,
                               int timeoutSeconds) {
    const ProcessOptions options = optionsFor(launch, record, timeoutSeconds);
    const std::string outFile = makeTempFile();
    const std::string errFile = makeTempFile();
    std::vector<std::string> argvStrings(1, exe);
    argvStrings.insert(argvStrings.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv;
    for (std::string& s : argvStrings) {
        argv.push_back(&s[0]);
    }
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outFile.c_str(), O_WRONLY | O_TRUNC);
        const int err = open(errFile.c_str(), O_WRONLY | O_TRUNC);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) {
            _exit(126);
        }
        for (const std::string& name : options.unsetEnv) {
            unsetenv(name.c_str());
        }
        for (const auto& kv : options.setEnv) {
            setenv(kv.first.c_str(), kv.second.c_str(), 1);
        }
        // The kernel stops a traced child with SIGTRAP once execv has succeeded.
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }

    ProcessResult result;
    int status = 0;
    bool ended = true;
    if (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
        whileStopped();
        ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
        ended = false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (!ended) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
        } else if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.timedOut = true;
            ended = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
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

std::string findInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "";
    std::string::size_type start = 0;
    while (start <= dirs.size()) {
        std::string::size_type end = dirs.find(':', start);
        if (end == std::string::npos) {
            end = dirs.size();
        }
        const std::string dir = dirs.substr(start, end - start);
        start = end + 1;
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::string();
}

std::string noJliLibraryPath() {
    return VX_NOJLI_PATH;
}

}  // namespace robust
