// Bundles with the stand-in runtime, and starting their launcher directly or under a tool.
#include "RobustSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

using namespace testsupport;

namespace robust {

namespace {

// Variables of the launcher and the stand-in that a test run must not inherit.
const char* const inheritedNames[] = {"VORNALIX_DEBUG",    "DYLD_LIBRARY_PATH",
                                      "VX_STANDIN_RESULT", "VX_STANDIN_REENTER",
                                      "VX_STANDIN_RECORD", "JAVA_TOOL_OPTIONS"};

}  // namespace

// Reads only the directory and environment of the launch; arguments are added by runWithRecord. A
// variable from the list above reaches the launcher only if the launch names it in its own env.
ProcessOptions launchOptions(const Launch& launch, const std::string& record, int timeoutSeconds) {
    ProcessOptions options;
    options.cwd = launch.cwd;
    options.unsetEnv.assign(std::begin(inheritedNames), std::end(inheritedNames));
    options.setEnv.push_back({"VX_STANDIN_RECORD", record});
    options.setEnv.insert(options.setEnv.end(), launch.env.begin(), launch.env.end());
    options.timeoutSeconds = timeoutSeconds;
    return options;
}

// The base is built first, so runtimeDir is already set when jliPath is derived from it.
StandinBundle::StandinBundle(const std::string& parent, const std::string& name,
                             const std::string& cfg)
    : testsupport::Bundle(makeBundle(parent, name, cfg)),
      jliPath(runtimeDir + "/Contents/Home/lib/libjli.dylib") {
    // Each bundle has its own library file, so a test can replace or damage it without touching
    // the built one.
    copyFile(standinJliPath(), jliPath, false);
}

// The command must not be empty: its first element is the program, and the rest come before the
// launch's arguments. {"tool", "-x", "App"} with the argument "a" runs tool with -x App a. The
// launch's exe is not read, so the caller puts the executable into the command.
ProcessResult runWithRecord(const std::vector<std::string>& command, const Launch& launch,
                            const std::string& record, int timeoutSeconds) {
    std::vector<std::string> args(command.begin() + 1, command.end());
    args.insert(args.end(), launch.args.begin(), launch.args.end());
    return runProcess(command[0], args, launchOptions(launch, record, timeoutSeconds));
}

std::string findInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "";
    std::string::size_type start = 0;
    // An empty entry means the current directory: "/bin::/opt" tries /bin, then ".", then /opt.
    // The first executable match wins.
    while (start <= dirs.size()) {
        std::string::size_type end = dirs.find(':', start);
        if (end == std::string::npos) {
            end = dirs.size();
        }
        const std::string dir = dirs.substr(start, end - start);
        start = end + 1;
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::string();
}

// The path is compiled in, so the library has to stay where the build put it.
std::string noJliLibraryPath() {
    return VX_NOJLI_PATH;
}

}  // namespace robust
