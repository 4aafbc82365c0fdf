// Byte-string helpers: comparison, splitting, replacing, trimming and formatting.
#include "tstrings.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace tstrings {

// Not std::tolower: it follows the C locale, which a runtime or a library in
// the process may have set, and there it folds other bytes too.
std::string toLower(const std::string& s) {
    // Works on a copy, byte by byte, so the length never changes and a multi-byte UTF-8 sequence
    // passes through intact.
    std::string reply(s);
    for (char& c : reply) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return reply;
}

// Case-insensitive comparison folds both sides with toLower, so "É" and "é" in UTF-8 still differ
// while "A" and "a" match.
bool equals(const std::string& a, const std::string& b, CompareType ct) {
    if (ct == CaseInsensitive) {
        return toLower(a) == toLower(b);
    }
    return a == b;
}

bool startsWith(const std::string& s, const std::string& prefix, CompareType ct) {
    // An empty prefix passes this check and matches every string.
    if (s.size() < prefix.size()) {
        return false;
    }
    return equals(s.substr(0, prefix.size()), prefix, ct);
}

bool endsWith(const std::string& s, const std::string& suffix, CompareType ct) {
    // Must come before the subtraction below, which is unsigned and would wrap for a suffix longer
    // than the text. With "a.cfg" and ".cfg" the tail starts at 5 - 4 = 1.
    if (s.size() < suffix.size()) {
        return false;
    }
    return equals(s.substr(s.size() - suffix.size()), suffix, ct);
}

void split(std::vector<std::string>& out, const std::string& s, const std::string& delimiter,
           SplitType type) {
    // An empty text adds no piece, not even an empty one under SplitKeepEmpty. `out` is only ever
    // appended to, so what the caller had in it stays.
    if (s.empty() || delimiter.empty()) {
        return;
    }
    if (s.size() < delimiter.size()) {
        out.push_back(s);
        return;
    }
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type found = s.find(delimiter, start);
        const std::string::size_type end = found == std::string::npos ? s.size() : found;
        // "a,,b" split at "," gives "a", "", "b", or just "a", "b" with SplitSkipEmpty. A trailing
        // delimiter leaves start at s.size(), which yields one last empty piece when empties are
        // kept.
        if (type != SplitSkipEmpty || end != start) {
            out.push_back(s.substr(start, end - start));
        }
        if (found == std::string::npos) {
            return;
        }
        start = found + delimiter.size();
    }
}

std::string replace(const std::string& s, const std::string& search,
                    const std::string& replacement) {
    if (search.empty()) {
        return s;
    }
    // Built in a new string: erasing and inserting in place would be quadratic
    // in a value with many occurrences.
    std::string reply;
    std::string::size_type pos = 0;
    for (;;) {
        const std::string::size_type found = s.find(search, pos);
        if (found == std::string::npos) {
            break;
        }
        reply.append(s, pos, found - pos);
        reply += replacement;
        // Continues behind the whole match, so matches never overlap: replacing "aa" in "aaa" by
        // "b" gives "ba".
        pos = found + search.size();
    }
    // `search` is not empty here, so any match would have moved pos past 0; zero means nothing was
    // found.
    if (pos == 0) {
        return s;
    }
    reply.append(s, pos, std::string::npos);
    return reply;
}

std::string trim(const std::string& s, const std::string& chars) {
    if (chars.empty()) {
        return s;
    }
    const std::string::size_type first = s.find_first_not_of(chars);
    if (first == std::string::npos) {
        return std::string();
    }
    // Cannot fail, since the search above found a byte to keep. Trimming blanks from "  a b "
    // gives first = 2 and last = 4, so 3 bytes, "a b".
    const std::string::size_type last = s.find_last_not_of(chars);
    return s.substr(first, last - first + 1);
}

std::string unsafe_format(const char* format, ...) {
    if (!format) {
        throw std::invalid_argument("Destination buffer can't be NULL");
    }
    std::string buffer(256, '\0');
    for (;;) {
        va_list args;
        // Restarted on every round, because vsnprintf uses up the argument list and a second try
        // needs it from the beginning.
        va_start(args, format);
        const int len = std::vsnprintf(&buffer[0], buffer.size(), format, args);
        // Saved at once, before later calls can change errno.
        const int vsnprintfErrno = errno;
        va_end(args);
        if (len < 0) {
            // A standard exception: the error type sits above these helpers.
            throw std::runtime_error(std::string("vsnprintf(") + format +
                                     ") failed. Error: " + std::strerror(vsnprintfErrno));
        }
        // A length equal to the buffer size means the last byte was lost to the NUL. So 255 fits
        // in the first 256 bytes, while 256 grows the buffer to 512 and formats again.
        if (static_cast<std::string::size_type>(len) < buffer.size()) {
            buffer.resize(static_cast<std::string::size_type>(len));
            return buffer;
        }
        // The text and its NUL need len + 1 bytes; grow in steps of 256.
        buffer.resize((static_cast<std::string::size_type>(len) / 256 + 1) * 256);
    }
}

any& any::appendPointer(const void* v) {
    if (!v) {
        data += '0';
        return *this;
    }
    // Room for "0x", two hex digits per byte and the NUL: 19 bytes with 8-byte pointers.
    char buffer[2 + 2 * sizeof(void*) + 1];
    std::snprintf(buffer, sizeof(buffer), "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(v)));
    data += buffer;
    return *this;
}

}  // namespace tstrings
