// POSIX side of FileUtils: file existence, absolute paths and reading a file.
#include "FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "ErrorHandling.h"

namespace FileUtils {

bool isFileExists(const std::string& filePath) {
    struct stat statBuffer;
    return stat(filePath.c_str(), &statBuffer) == 0;
}

InputFile::InputFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

InputFile::~InputFile() {
    if (fd >= 0) {
        ::close(fd);
    }
}

long InputFile::read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR) {
            return static_cast<long>(n);
        }
    }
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
