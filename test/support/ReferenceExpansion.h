// Macro expansion written as plainly as it can be, for tests to compare the launcher's with.
#ifndef REFERENCEEXPANSION_H
#define REFERENCEEXPANSION_H

#include <cstddef>
#include <map>
#include <string>

namespace testsupport {

// Whole passes until one changes nothing; each macro, in name order, replaces in
// place, left to right, without rescanning the text it inserted. Quadratic: for
// short values only.
inline std::string referenceExpansion(std::string value,
                                      const std::map<std::string, std::string>& macros) {
    for (;;) {
        std::string next = value;
        for (const auto& macro : macros) {
            if (macro.first.empty()) {
                continue;
            }
            for (std::string::size_type pos = next.find(macro.first); pos != std::string::npos;
                 pos = next.find(macro.first, pos + macro.second.size())) {
                next.replace(pos, macro.first.size(), macro.second);
            }
        }
        if (next == value) {
            return value;
        }
        value.swap(next);
    }
}

inline std::string repeated(const std::string& s, std::size_t times) {
    std::string out;
    out.reserve(s.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += s;
    }
    return out;
}

}  // namespace testsupport

#endif  // REFERENCEEXPANSION_H
