// Bundles with the stand-in runtime for the robustness tests, and the ways to start their launcher.
#ifndef ROBUSTSUPPORT_H
#define ROBUSTSUPPORT_H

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

// How runWithRecord starts a launch: its directory and environment, the stand-in recording
// into `record`, a clean launcher environment and the time bound.
testsupport::ProcessOptions launchOptions(const Launch& launch, const std::string& record,
                                          int timeoutSeconds);

// A program in PATH, or "" when there is none.
std::string findInPath(const std::string& name);

// A shared library without JLI_Launch, built beside the tests.
std::string noJliLibraryPath();

}  // namespace robust

#endif  // ROBUSTSUPPORT_H
