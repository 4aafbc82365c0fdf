// Logs through the run frame's sinks after the process's static objects are destroyed, as a
// runtime thread may while the process exits.
#include <cstdlib>
#include <new>
#include <string>

#include "Log.h"
#include "app.h"

namespace {

void logLate() {
    // The frame leaves its trace sink installed: the standard one with tracing on, else the nop.
    Logger::defaultLogger().log(Logger::TRACE, "late.cpp", 1, "logLate", std::string("late"));
    app::defaultLastErrorLogAppender()->append(LogEvent());
}

// Runs before every ordinary static initialiser, so that its exit handler runs
// after every static destructor.
__attribute__((constructor(101))) void registerLateLogging() {
    std::atexit(logLate);
}

void emptyStep() {}

}  // namespace

int main() {
    return app::launch(std::nothrow, emptyStep, nullptr);
}
