// Linux-only test support: a process started stopped right after execve has taken its path.
#ifndef TESTSUPPORTLINUX_H
#define TESTSUPPORTLINUX_H

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace testsupport {

// runProcess, but the child stops right after execve has taken its path; `whileStopped` runs,
// then the child goes on (for faults that cannot be started directly, such as a link loop at
// the executable).
ProcessResult runProcessStoppedAtExec(const std::string& exe, const std::vector<std::string>& args,
                                      const ProcessOptions& options,
                                      const std::function<void()>& whileStopped);

}  // namespace testsupport

#endif  // TESTSUPPORTLINUX_H
