// The alerts the launcher code showed in a test process, in the order it showed them.
#ifndef ALERTRECORDER_H
#define ALERTRECORDER_H

#include <vector>

#include "FailureAlert.h"

namespace testsupport {

std::vector<FailureAlert::Alert>& shownAlerts();

}  // namespace testsupport

#endif  // ALERTRECORDER_H
