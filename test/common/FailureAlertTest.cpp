// Tests of the failed start's alert: when the launcher shows one, and what it says.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "AlertRecorder.h"
#include "ErrorHandling.h"
#include "FailureAlert.h"
#include "TestAppenders.h"
#include "TestSupport.h"
#include "app.h"

namespace {

using FailureAlert::Alert;

// The terminal state is passed in as a flag, so these rows need no real terminal. With the flag
// set the result is empty, whatever the name and message. With it clear, "MyApp" gives the header
// "MyApp could not start", and an empty name gives "The application could not start".
TEST(FailureAlert, ShownOnlyWhereStandardErrorReachesNoTerminal) {
    const struct {
        const char* what;
        bool terminal;
        std::string name;
        std::string message;
        std::optional<std::pair<std::string, std::string>> alert;  // header, message
    } cases[] = {
        {"from a terminal", true, "MyApp", "Failed to launch JVM", std::nullopt},
        {"from the Finder", false, "MyApp", "Failed to launch JVM",
         std::make_pair("MyApp could not start", "Failed to launch JVM")},
        {"no name to be had", false, "", "Unknown error",
         std::make_pair("The application could not start", "Unknown error")},
        // The line as it is: no format, no encoding, nothing trimmed.
        {"bytes kept", false, "Caf\xc3\xa9", " 100% \"/x/\xff\" ",
         std::make_pair("Caf\xc3\xa9 could not start", " 100% \"/x/\xff\" ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Alert> alert = FailureAlert::forFailure(c.terminal, c.name, c.message);
        // Stops on a mismatch, because the block below dereferences c.alert whenever alert is set,
        // and an empty optional must not be read there.
        ASSERT_EQ(c.alert.has_value(), alert.has_value());
        if (alert) {
            EXPECT_EQ(c.alert->first, alert->header);
            EXPECT_EQ(c.alert->second, alert->message);
        }
    }
}

void failingStep() {
    VX_THROW_IN("findJvmLib", tstrings::any() << "Failed to find JVM in \"/no/such\" directory.");
}

void succeedingStep() {}

// Standard error on a terminal of its own while alive: a pseudo-terminal, as a Terminal window
// gives it.
class StderrOnTerminal {
public:
    // The master side must be granted and unlocked before its replica can be opened. O_NOCTTY on
    // both keeps the test process from taking the pseudo-terminal as its controlling terminal.
    StderrOnTerminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        const int replica = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        if (replica < 0) {
            throw std::runtime_error("no pseudo-terminal replica");
        }
        // Text still buffered belongs to the old standard error; flushed after the switch, it
        // would land in the pseudo-terminal.
        std::fflush(stderr);
        // dup2 closes the old descriptor 2, so this duplicate is what the destructor restores
        // from. The replica's own descriptor can go afterwards, since 2 keeps that side open.
        saved = ::dup(2);
        ::dup2(replica, 2);
        ::close(replica);
    }
    // Flushes while 2 is still the terminal, then puts the old standard error back, and closes the
    // master only once 2 no longer refers to its replica.
    ~StderrOnTerminal() {
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        ::close(master);
    }
    // A copy would restore and close the same descriptors a second time.
    StderrOnTerminal(const StderrOnTerminal&) = delete;
    StderrOnTerminal& operator=(const StderrOnTerminal&) = delete;

private:
    int master = -1;
    int saved = -1;
};

// The run frame shows the alert of its failure once, with the line it prints, and only then.
TEST(FailureAlert, RunFrameShowsItsFailureWhereNoTerminalSeesIt) {
    const testsupport::EnvGuard quiet("VORNALIX_DEBUG");
    std::vector<Alert>& shown = testsupport::shownAlerts();
    const struct {
        const char* what;
        void (*step)();
        bool terminal;
        bool alert;
    } cases[] = {
        {"failed, standard error in a file", failingStep, false, true},
        {"failed, standard error on a terminal", failingStep, true, false},
        {"started, standard error in a file", succeedingStep, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        // Made anew in each case: the run frame may leave a sink of its own in the process-wide
        // logger, and the next case must not inherit it.
        const DefaultLoggerGuard restore;
        std::string err;
        if (c.terminal) {
            // Lives only for the launch, so standard error is back in place before the checks
            // below run.
            const StderrOnTerminal terminal;
            app::launch(std::nothrow, c.step, nullptr);
        } else {
            testsupport::StderrCapture capture;
            app::launch(std::nothrow, c.step, nullptr);
            // Read while the capture is still alive. On a terminal err stays empty, which does no
            // harm because that case expects no alert and never compares it.
            err = capture.text();
        }
        if (!c.alert) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        // Exactly one alert: a second would mean the failure was shown twice, and with none
        // shown[0] would be out of range.
        ASSERT_EQ(1u, shown.size());
        EXPECT_EQ("common_test could not start", shown[0].header);
        // Compares the whole capture, so anything printed besides the alert's message and one
        // newline fails the case.
        EXPECT_EQ(shown[0].message + "\n", err);
    }
    // The list outlives this test, so the last case's alert is not left for others in the same
    // process.
    shown.clear();
}

}  // namespace
