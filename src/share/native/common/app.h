// The run frame: runs one launch step, switches tracing, reports failures, yields the exit code.
#ifndef APP_H
#define APP_H

#include <new>
#include <string>

class LogAppender;

namespace app {

// Returns 0 when `launchStep` returns, 1 when it throws; never throws itself.
// A null `lastErrorAppender` selects the default last-error sink.
int launch(const std::nothrow_t&, void (*launchStep)(), LogAppender* lastErrorAppender = nullptr);

// True exactly when VORNALIX_DEBUG is "true": the launcher's one test of its trace switch, read
// anew at every call, also by the exported functions' own log.
bool isWithLogging() noexcept;

// The message of the error being reported; empty outside a report.
std::string lastErrorMsg();

LogAppender* defaultLastErrorLogAppender();

}  // namespace app

#endif  // APP_H
