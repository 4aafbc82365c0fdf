// macOS side of SysInfo: the executable's own physical path, and the command line.
#include "SysInfo.h"

#include <mach-o/dyld.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "ErrorHandling.h"

namespace SysInfo {

namespace {

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

}  // namespace

std::string getProcessModulePath() {
    std::vector<char> buffer;
    uint32_t size = 0;
    for (;;) {
        const int result = _NSGetExecutablePath(buffer.empty() ? nullptr : buffer.data(), &size);
        if (result == 0) {
            break;
        }
        if (result > 0) {
            VX_THROW("_NSGetExecutablePath() failed");
        }
        buffer.resize(size, '\0');
    }
    // The reported path is the one the executable was started by: it may be
    // relative, hold "..", or run through links to the executable or to any
    // directory above it. The bundle is where the file really is.
    return getRealPath(buffer);
}

std::string getRealPath(const std::vector<char>& in) {
    const std::string path(in.begin(), std::find(in.begin(), in.end(), '\0'));
    const std::unique_ptr<char, FreeDeleter> resolved(::realpath(path.c_str(), nullptr));
    if (!resolved) {
        const std::string error = lastCRTError();
        VX_THROW(tstrings::any() << "realpath(" << path << ") failed. Error: " << error);
    }
    return resolved.get();
}

std::vector<std::string> getCommandArgs(CommandArgProgramNameMode progNameMode) {
    std::vector<std::string> result;
    for (int i = progNameMode == WithoutProgramName ? 1 : 0; i < argc; ++i) {
        const std::string arg(argv[i]);
        // macOS adds the process serial number when the Finder opens the application.
        if (!tstrings::startsWith(arg, "-psn_")) {
            result.push_back(arg);
        }
    }
    return result;
}

}  // namespace SysInfo
