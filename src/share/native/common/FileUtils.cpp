// Platform-independent path functions: both separators are accepted, '/' is written.
#include "FileUtils.h"

#include "tstrings.h"

namespace FileUtils {

namespace {
// Works on path text alone, without asking the file system, so a path need not exist. The
// splitting functions search for the last separator or dot and return a piece of the input;
// combinePath and replaceSuffix build on them to put paths together.
const char* const dirSeparators = "/\\";
}  // namespace

const char pathSeparator = ':';

bool isDirSeparator(char c) {
    return c == '/' || c == '\\';
}

std::string dirname(const std::string& path) {
    std::string::size_type pos;
    if (tstrings::endsWith(path, "/.") || tstrings::endsWith(path, "\\.")) {
        // "a/b/." names a/b, whose parent is wanted.
        pos =
            path.size() < 3 ? std::string::npos : path.find_last_of(dirSeparators, path.size() - 3);
    } else {
        pos = path.find_last_of(dirSeparators);
    }
    if (pos == std::string::npos) {
        return std::string();
    }
    // Skips a whole run of separators: "a//b" gives "a". For "/b" nothing precedes the run, so the
    // result is empty.
    const std::string::size_type last = path.find_last_not_of(dirSeparators, pos);
    if (last == std::string::npos) {
        return std::string();
    }
    return path.substr(0, last + 1);
}

std::string absoluteDirname(const std::string& path) {
    const std::string dir = dirname(path);
    // An empty dirname means either no directory part or the root; the first character tells them
    // apart.
    if (dir.empty() && !path.empty() && isDirSeparator(path[0])) {
        return "/";
    }
    return dir;
}

std::string basename(const std::string& path) {
    const std::string::size_type pos = path.find_last_of(dirSeparators);
    if (pos == std::string::npos) {
        return path;
    }
    return path.substr(pos + 1);
}

std::string suffix(const std::string& path) {
    const std::string::size_type pos = path.rfind('.');
    if (pos == std::string::npos) {
        return std::string();
    }
    if (path.find_first_of(dirSeparators, pos) != std::string::npos) {
        // The dot belongs to a directory name.
        return std::string();
    }
    // For ".cfg" the whole name is the suffix; returning here also keeps pos - 1 below in range.
    if (pos == 0) {
        return path;
    }
    if (path[pos - 1] != '.') {
        return path.substr(pos);
    }
    // Testing pos == 1 first keeps pos - 2 from wrapping.
    if (pos == 1 || isDirSeparator(path[pos - 2])) {
        // ".." names a directory.
        return std::string();
    }
    return path.substr(pos);
}

std::string combinePath(const std::string& parent, const std::string& child) {
    if (parent.empty()) {
        return child;
    }
    if (child.empty()) {
        return parent;
    }
    // One leading separator of the child is dropped, so "a/" and "/b" give "a/b". A parent of "/"
    // is trimmed to "", and the added "/" keeps the result absolute.
    const std::string::size_type skip = isDirSeparator(child[0]) ? 1 : 0;
    return removeTrailingSlash(parent) + "/" + child.substr(skip);
}

std::string removeTrailingSlash(const std::string& path) {
    const std::string::size_type last = path.find_last_not_of(dirSeparators);
    if (last == std::string::npos) {
        return std::string();
    }
    return path.substr(0, last + 1);
}

std::string normalizePath(std::string v) {
    for (char& c : v) {
        if (c == '\\') {
            c = '/';
        }
    }
    return v;
}

std::string replaceSuffix(const std::string& path, const std::string& newSuffix) {
    const std::string oldSuffix = suffix(path);
    // suffix() returns a tail of the path or "", so the subtraction cannot wrap. An empty new
    // suffix just strips the old one.
    return path.substr(0, path.size() - oldSuffix.size()) + newSuffix;
}

std::string stripExeSuffix(const std::string& path) {
    // Executables carry no suffix on this platform.
    return path;
}

}  // namespace FileUtils
