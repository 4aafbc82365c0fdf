// POSIX side of the system log: syslog(3), the unified log on macOS and the local syslog socket
// elsewhere.
#include "SystemLog.h"

#include <syslog.h>

namespace SystemLog {

void error(const std::string& ident, const std::string& message) noexcept {
    // The system keeps the tag's pointer while the log is open, so it is closed again at once.
    // No LOG_CONS: without a system log nothing goes to the console.
    ::openlog(ident.empty() ? nullptr : ident.c_str(), 0, LOG_USER);
    // The message may hold '%' (paths, options): it is never the format.
    ::syslog(LOG_ERR, "%s", message.c_str());
    ::closelog();
}

}  // namespace SystemLog
