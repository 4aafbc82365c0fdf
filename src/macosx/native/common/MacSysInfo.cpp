// macOS side of SysInfo: the executable's own path with its links followed, and the command line.
#include "SysInfo.h"

#include <mach-o/dyld.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ErrorHandling.h"
#include "FileUtils.h"

namespace SysInfo {

namespace {

// The kernel's own limit on links followed in one lookup.
const int maxLinksInARow = 40;

// The whole content of the link at `path`, however long.
std::string readLinkContent(const std::string& path) {
    std::vector<char> buffer(1024, '\0');
    for (;;) {
        const ssize_t len = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (len < 0) {
            const std::string error = lastCRTError();
            VX_THROW_IN("getRealPath", tstrings::any()
                                           << "readlink(" << path << ") failed. Error: " << error);
        }
        if (static_cast<std::size_t>(len) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(len));
        }
        // A content that fills the buffer may have been cut.
        buffer.assign(buffer.size() * 2, '\0');
    }
}

// A relative link content names a file beside the link, not in the current directory.
std::string linkTarget(const std::string& linkPath, const std::string& content) {
    if (!content.empty() && FileUtils::isDirSeparator(content[0])) {
        return content;
    }
    std::string dir = FileUtils::dirname(linkPath);
    if (dir.empty() && !linkPath.empty() && FileUtils::isDirSeparator(linkPath[0])) {
        // dirname gives the root directory as "".
        dir = "/";
    }
    return FileUtils::combinePath(dir, content);
}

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
    return FileUtils::toAbsolutePath(getRealPath(buffer));
}

std::string getRealPath(const std::vector<char>& in) {
    std::string path(in.begin(), std::find(in.begin(), in.end(), '\0'));
    for (int links = 0;; ++links) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) {
            const std::string error = lastCRTError();
            VX_THROW(tstrings::any() << "lstat(" << path << ") failed. Error: " << error);
        }
        if (!S_ISLNK(st.st_mode)) {
            return path;
        }
        if (links == maxLinksInARow) {
            VX_THROW(tstrings::any()
                     << "readlink(" << path << ") failed. Error: " << std::strerror(ELOOP));
        }
        path = linkTarget(path, readLinkContent(path));
    }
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
