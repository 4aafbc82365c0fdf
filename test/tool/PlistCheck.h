// A strict reader of the property lists the bundle tool writes: well-formed XML, one dict.
#ifndef PLISTCHECK_H
#define PLISTCHECK_H

#include <map>
#include <string>

namespace plistcheck {

// The dict's entries, each value as text; <true/> and <false/> read as "true" and "false".
// Values inside arrays and dicts are entries too, under their path: "Types/0/Name" is the key
// Name of the first dict in the array Types; the array itself reads as "array of N", a dict
// as "dict".
struct Plist {
    bool ok = false;
    std::string error;  // where and why the text is not such a property list
    std::map<std::string, std::string> entries;
};

// Accepts the XML declaration, the property list DOCTYPE, <plist version="1.0"> holding one
// <dict> of <key> entries, each followed by <string>, <true/>, <false/>, <array> or <dict>
// (empty ones also as <string/>, <array/>, <dict/>); whitespace between
// elements; the five predefined entities and character references in text, nothing else.
Plist readPlist(const std::string& text);

}  // namespace plistcheck

#endif  // PLISTCHECK_H
