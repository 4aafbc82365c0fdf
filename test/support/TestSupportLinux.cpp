// Linux-only test support: starting a process stopped at exec, through ptrace.
#include "TestSupportLinux.h"

#include <sys/ptrace.h>
#include <sys/wait.h>

#include "ChildControl.h"

namespace testsupport {

ProcessResult runProcessStoppedAtExec(const std::string& exe, const std::vector<std::string>& args,
                                      const ProcessOptions& options,
                                      const std::function<void()>& whileStopped) {
    ChildControl control;
    // The kernel stops a traced child with SIGTRAP once execv has succeeded.
    control.beforeExec = [] { ptrace(PTRACE_TRACEME, 0, nullptr, nullptr); };
    control.started = [&](pid_t pid, int& status) {
        if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
            return false;
        }
        whileStopped();
        ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
        return true;
    };
    return runControlledProcess(exe, args, options, std::string(), control);
}

}  // namespace testsupport
