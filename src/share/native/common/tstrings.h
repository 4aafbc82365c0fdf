// Byte-string helpers and the tstrings::any message builder used by every message and trace.
#ifndef TSTRINGS_H
#define TSTRINGS_H

#include <charconv>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace tstrings {

// Fixed underlying types keep other values well defined: they compare as
// CaseSensitive and split as SplitKeepEmpty.
enum CompareType : int { CaseSensitive = 0, CaseInsensitive = 1 };

enum SplitType : int { SplitKeepEmpty = 0, SplitSkipEmpty = 1 };

// Only 'A'..'Z' change, whatever locale the process has set; every other byte,
// those of 128 and above included, is kept as it is.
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
    std::string out;
    for (Iterator it = first; it != last; ++it) {
        if (it != first) {
            out += delimiter;
        }
        out += *it;
    }
    return out;
}

// printf-style formatting into a string of exactly the formatted length.
// Throws std::invalid_argument for a null format, and std::runtime_error naming
// the format and the system's text when vsnprintf reports a formatting error.
std::string unsafe_format(const char* format, ...);

// Message builder: values are appended as a std::ostream with default settings
// formats them. Texts, integers and object pointers are formatted right here, so
// building a message sets up no stream and no locale (a launch builds many);
// every other type goes through a std::ostringstream.
class any {
public:
    any() {}
    any(const std::string& s) : data(s) {}
    // REQUIRES: s is not null.
    any(const char* s) : data(s) {}

    any& operator<<(const std::string& v) {
        data += v;
        return *this;
    }
    // REQUIRES: v is not null.
    any& operator<<(const char* v) {
        data += v;
        return *this;
    }
    any& operator<<(char* v) { return *this << static_cast<const char*>(v); }
    any& operator<<(char v) {
        data += v;
        return *this;
    }
    any& operator<<(int v) { return appendInteger(v); }
    any& operator<<(unsigned v) { return appendInteger(v); }
    any& operator<<(long v) { return appendInteger(v); }
    any& operator<<(unsigned long v) { return appendInteger(v); }
    any& operator<<(long long v) { return appendInteger(v); }
    any& operator<<(unsigned long long v) { return appendInteger(v); }

    template <class T>
    any& operator<<(T* v) {
        // Character pointers print as text and function pointers as a bool on a stream.
        if constexpr (std::is_function<T>::value || std::is_volatile<T>::value ||
                      std::is_same<typename std::remove_cv<T>::type, signed char>::value ||
                      std::is_same<typename std::remove_cv<T>::type, unsigned char>::value) {
            return appendStreamed(v);
        } else {
            return appendPointer(static_cast<const void*>(v));
        }
    }

    template <class T>
    any& operator<<(const T& v) {
        return appendStreamed(v);
    }

    std::string str() const { return data; }

private:
    template <class Integer>
    any& appendInteger(Integer v) {
        char buffer[24];
        const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), v);
        data.append(buffer, r.ptr);
        return *this;
    }

    // As a stream writes a const void*: "0" for null, else "0x" and lower-case hex digits.
    any& appendPointer(const void* v);

    template <class T>
    any& appendStreamed(const T& v) {
        std::ostringstream out;
        out << v;
        data += out.str();
        return *this;
    }

    std::string data;
};

}  // namespace tstrings

#endif  // TSTRINGS_H
