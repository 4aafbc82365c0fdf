// Path functions: taking paths apart with either separator, joining them with '/'.
#ifndef FILEUTILS_H
#define FILEUTILS_H

#include <cstddef>
#include <string>

namespace FileUtils {

// Separates the entries of a path list such as a library search path.
extern const char pathSeparator;

bool isDirSeparator(char c);

// Never ends in a separator; the root directory is given as "".
std::string dirname(const std::string& path);
// dirname, but the root directory is "/": the directory of an absolute path stays absolute.
std::string absoluteDirname(const std::string& path);
std::string basename(const std::string& path);
std::string suffix(const std::string& path);
std::string combinePath(const std::string& parent, const std::string& child);
std::string removeTrailingSlash(const std::string& path);
std::string normalizePath(std::string v);
std::string replaceSuffix(const std::string& path, const std::string& suffix = std::string());
std::string stripExeSuffix(const std::string& path);

// True when stat() succeeds: follows links, true for directories.
bool isFileExists(const std::string& filePath);

// Joins a relative path to the current directory; resolves neither "." nor "..".
std::string toAbsolutePath(const std::string& path);

// A file open for reading through the system's own calls, closed on destruction.
// The launcher reads its configuration with it: setting up a C or C++ stream
// maps in more code than the rest of a launch runs.
class InputFile {
public:
    // Opens `path`, following links, without waiting for a writer of a FIFO;
    // when isOpen() is false, errno tells why.
    explicit InputFile(const std::string& path);
    ~InputFile();

    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool isOpen() const { return fd >= 0; }

    // A FIFO, device, socket or directory may block or never end when read.
    // REQUIRES: isOpen().
    bool isRegularFile() const { return regular; }

    // Reads up to `size` bytes: the count read, 0 at the end, -1 on an error (errno set).
    long read(char* buffer, std::size_t size);

private:
    int fd;
    bool regular;
};

// Path builder: mkpath() << root << "Contents/app" joins with combinePath.
class mkpath {
public:
    mkpath& operator<<(const std::string& p) {
        path = combinePath(path, p);
        return *this;
    }

    // A value, not a reference: the builder is mostly a temporary, and a
    // reference into it would dangle once the full expression ends.
    operator std::string() const { return path; }

private:
    std::string path;
};

}  // namespace FileUtils

#endif  // FILEUTILS_H
