// Bundles with the stand-in runtime for the robustness tests, and the ways to start their launcher.
#ifndef ROBUSTSUPPORT_H
#define ROBUSTSUPPORT_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"

namespace robust {

// <parent>/<name>.app with a copy of the launcher, its configuration and the
// stand-in runtime at the first library candidate.
struct StandinBundle : testsupport::Bundle {
    StandinBundle(const std::string& parent, const std::string& name, const std::string& cfg);

    std::string jliPath;  // runtimeDir/Contents/Home/lib/libjli.dylib
};

struct Launch {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string> > env;
    std::string cwd;
    std::string exe;  // empty: the bundle's own executable path
};

// Starts `command` (the launcher, or a tool followed by the launcher) and the
// launch's arguments, with the stand-in recording into `record` and a clean launcher environment.
testsupport::ProcessResult runWithRecord(const std::vector<std::string>& command,
                                         const Launch& launch, const std::string& record,
                                         int timeoutSeconds);

// Starts `exe` stopped right after the kernel has taken its path, runs
// `whileStopped`, then lets it go on. Records like runWithRecord.
testsupport::ProcessResult runStoppedAtExec(const std::string& exe, const Launch& launch,
                                            const std::string& record,
                                            const std::function<void()>& whileStopped,
                                            int timeoutSeconds);

// A program in PATH, or "" when there is none.
std::string findInPath(const std::string& name);

// A shared library without JLI_Launch, built beside the tests.
std::string noJliLibraryPath();

}  // namespace robust

#endif  // ROBUSTSUPPORT_H
