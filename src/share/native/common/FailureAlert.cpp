// The alert of a failed start: the decision and the text, the same on every platform.
#include "FailureAlert.h"

namespace FailureAlert {

std::optional<Alert> forFailure(bool standardErrorIsTerminal, const std::string& launcherName,
                                const std::string& message) {
    if (standardErrorIsTerminal) {
        return std::nullopt;
    }
    const std::string who = launcherName.empty() ? std::string("The application") : launcherName;
    return Alert{who + " could not start", message};
}

void report(const std::string& launcherName, const std::string& message) noexcept {
    try {
        if (const std::optional<Alert> alert =
                forFailure(standardErrorIsTerminal(), launcherName, message)) {
            show(*alert);
        }
    } catch (...) {
        // Out of memory while the text is composed: the line on standard error and in the system
        // log is the report then.
    }
}

}  // namespace FailureAlert
