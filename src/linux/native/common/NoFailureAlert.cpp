// Stand-in layer: Linux has no system alert of the kind a Mac shows, so a failed start's alert
// is its line on standard error and in the system log alone.
#include "FailureAlert.h"

namespace FailureAlert {

void show(const Alert&) noexcept {}

}  // namespace FailureAlert
