// POSIX side of the failed start's alert: whether standard error reaches a terminal.
#include <unistd.h>

#include "FailureAlert.h"

namespace FailureAlert {

bool standardErrorIsTerminal() noexcept {
    return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace FailureAlert
