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

// O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
// O_NOCTTY: a terminal device must not become the process's controlling terminal.
InputFile::InputFile(const std::string& path)
    : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)), regular(false) {
    if (fd < 0) {
        return;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        fd = -1;
        errno = error;
        return;
    }
    regular = S_ISREG(st.st_mode);
    if (!regular) {
        return;
    }
    // Read with plain blocking reads: POSIX leaves O_NONBLOCK on a regular file unspecified.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
}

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
