// The system log, where a failed launch leaves its error line for users who see no terminal.
#ifndef SYSTEMLOG_H
#define SYSTEMLOG_H

#include <string>

namespace SystemLog {

// Writes `message` as one record at error priority, tagged `ident` (the system's name for the
// process when empty). Never throws; does nothing visible where there is no system log.
void error(const std::string& ident, const std::string& message) noexcept;

}  // namespace SystemLog

#endif  // SYSTEMLOG_H
