// The alert of a failed start: what it says and when it is shown, for users who see no terminal.
#ifndef FAILUREALERT_H
#define FAILUREALERT_H

#include <optional>
#include <string>

namespace FailureAlert {

// What the alert shows: a header naming the application, and the failure's one line.
struct Alert {
    std::string header;
    std::string message;
};

// How long an alert nobody answers stays up: a machine left unattended gathers none.
constexpr double kTimeoutSeconds = 120;

// The alert of a start that failed with `message`, or none when standard error reaches a
// terminal, where the line itself is seen. `launcherName` is empty when it cannot be had.
std::optional<Alert> forFailure(bool standardErrorIsTerminal, const std::string& launcherName,
                                const std::string& message);

// Shows the alert forFailure gives for this process, if any. Never throws.
void report(const std::string& launcherName, const std::string& message) noexcept;

// Platform half (unix/): whether the process's standard error is a terminal.
bool standardErrorIsTerminal() noexcept;

// Platform half, linked into the launcher executable only (the tests link a recorder): puts the
// alert on the screen without waiting for an answer. Never throws; does nothing where the system
// has no such alert.
void show(const Alert& alert) noexcept;

}  // namespace FailureAlert

#endif  // FAILUREALERT_H
