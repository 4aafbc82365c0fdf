// Byte-string helpers and the tstrings::any message builder used by every message and trace.
#ifndef TSTRINGS_H
#define TSTRINGS_H

#include <sstream>
#include <string>
#include <vector>

namespace tstrings {

enum CompareType { CaseSensitive = 0, CaseInsensitive = 1 };

enum SplitType { SplitKeepEmpty = 0, SplitSkipEmpty = 1 };

// Only 'A'..'Z' change; bytes of 128 and above are kept as they are.
std::string toLower(const std::string& s);

bool equals(const std::string& a, const std::string& b, CompareType ct = CaseSensitive);
bool startsWith(const std::string& s, const std::string& prefix, CompareType ct = CaseSensitive);
bool endsWith(const std::string& s, const std::string& suffix, CompareType ct = CaseSensitive);

// Appends the pieces of `s` between non-overlapping occurrences of `delimiter` to `out`.
void split(std::vector<std::string>& out, const std::string& s, const std::string& delimiter,
           SplitType type = SplitKeepEmpty);

// Replaces every occurrence, left to right; inserted text is never searched again.
// Linear in the sizes of `s` and of the result.
std::string replace(const std::string& s, const std::string& search,
                    const std::string& replacement);

std::string trim(const std::string& s, const std::string& chars);

template <class Iterator>
std::string join(Iterator first, Iterator last, const std::string& delimiter) {
    std::ostringstream out;
    for (Iterator it = first; it != last; ++it) {
        if (it != first) {
            out << delimiter;
        }
        out << *it;
    }
    return out.str();
}

// printf-style formatting into a string of exactly the formatted length.
// Throws std::invalid_argument for a null format, and std::runtime_error naming
// the format and the system's text when vsnprintf reports a formatting error.
std::string unsafe_format(const char* format, ...);

// Message builder: values are streamed in with << as std::ostream formats them.
class any {
public:
    any() {}
    any(const std::string& s) { data << s; }
    // REQUIRES: s is not null.
    any(const char* s) { data << s; }

    template <class T>
    any& operator<<(const T& v) {
        data << v;
        return *this;
    }

    std::string str() const { return data.str(); }

private:
    std::ostringstream data;
};

}  // namespace tstrings

#endif  // TSTRINGS_H
