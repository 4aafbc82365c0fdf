// The failed start's alert in the tests: recorded, not shown, so a test sees what a user would.
#include "AlertRecorder.h"

namespace testsupport {

std::vector<FailureAlert::Alert>& shownAlerts() {
    static std::vector<FailureAlert::Alert> alerts;
    return alerts;
}

}  // namespace testsupport

namespace FailureAlert {

void show(const Alert& alert) noexcept {
    try {
        testsupport::shownAlerts().push_back(alert);
    } catch (...) {
    }
}

}  // namespace FailureAlert
