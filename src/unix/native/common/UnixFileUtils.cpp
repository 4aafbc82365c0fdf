// POSIX side of FileUtils: file existence and absolute paths.
#include "FileUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "ErrorHandling.h"

namespace FileUtils {

bool isFileExists(const std::string& filePath) {
    struct stat statBuffer;
    return stat(filePath.c_str(), &statBuffer) == 0;
}

std::string toAbsolutePath(const std::string& path) {
    if (path.empty()) {
        std::vector<char> buffer(1024, '\0');
        if (!getcwd(buffer.data(), buffer.size())) {
            VX_THROW(tstrings::any() << "getcwd() failed. Error: " << lastCRTError());
        }
        if (buffer[0] == '\0') {
            VX_THROW("getcwd() returned empty string");
        }
        return buffer.data();
    }
    if (isDirSeparator(path[0])) {
        return path;
    }
    return combinePath(toAbsolutePath(std::string()), path);
}

}  // namespace FileUtils
