// The process runner's hooks into its child, for runners that control the child in ways only
// some systems offer.
#ifndef CHILDCONTROL_H
#define CHILDCONTROL_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace testsupport {

struct ChildControl {
    // Runs in the child right before execv, once its standard streams, directory and
    // environment are set.
    std::function<void()> beforeExec;
    // Runs in the parent once the child is started. Returns false when it has waited for the
    // child's end itself, with the wait status in `status`; the runner then waits no more.
    std::function<bool(pid_t pid, int& status)> started;
};

// runProcess with the child controlled by `control`.
ProcessResult runControlledProcess(const std::string& exe, const std::vector<std::string>& args,
                                   const ProcessOptions& options, const std::string& argv0,
                                   const ChildControl& control);

}  // namespace testsupport

#endif  // CHILDCONTROL_H
