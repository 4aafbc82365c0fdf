// A strict reader of the property lists the bundle tool writes.
#include "PlistCheck.h"

#include <cstdlib>

namespace plistcheck {

namespace {

// Reads the text once from front to back, with pos as the shared cursor. The parsing methods
// return false after recording a reason through fail(), so callers chain them with && and stop at
// the first mistake. An object serves one read(), as nothing resets pos or error.
class Reader {
public:
    explicit Reader(const std::string& text) : s(text) {}

    // The order of the chain is the order of the document. On failure p.entries keeps what was
    // read before the mistake, so it is complete only when ok is true.
    Plist read() {
        Plist p;
        p.ok = declaration() && doctype() && literal("<plist version=\"1.0\">") &&
               literal("<dict>") && entries(p.entries) && literal("</dict>") && literal("</plist>");
        // Whitespace after </plist>, such as a final newline, is skipped before the check for
        // remaining text.
        space();
        if (p.ok && pos != s.size()) {
            p.ok = fail("text after </plist>");
        }
        p.error = error;
        return p;
    }

private:
    // Keeps only the first reason, with the offset at which the cursor stood, and returns false so
    // that a caller can write return fail(...).
    bool fail(const std::string& why) {
        if (error.empty()) {
            error = why + " at offset " + std::to_string(pos);
        }
        return false;
    }

    void space() {
        while (pos < s.size() &&
               (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r')) {
            ++pos;
        }
    }

    // Moves past whitespace but not past the literal, so several alternatives can be tried in turn
    // at the same place. At the end of the text the comparison is simply unequal.
    bool peek(const std::string& lit) {
        space();
        return s.compare(pos, lit.size(), lit) == 0;
    }

    bool literal(const std::string& lit) {
        if (!peek(lit)) {
            return fail("expected " + lit);
        }
        pos += lit.size();
        return true;
    }

    // <?xml ...?> naming version 1.0 and UTF-8.
    bool declaration() {
        // No whitespace is skipped first: the declaration has to begin at offset 0.
        if (s.compare(0, 6, "<?xml ") != 0) {
            return fail("no XML declaration");
        }
        const size_t end = s.find("?>");
        if (end == std::string::npos) {
            return fail("unterminated XML declaration");
        }
        const std::string decl = s.substr(0, end);
        if (decl.find("version=\"1.0\"") == std::string::npos ||
            decl.find("encoding=\"UTF-8\"") == std::string::npos) {
            return fail("XML declaration without version 1.0 and UTF-8");
        }
        pos = end + 2;
        return true;
    }

    // The public identifier must match exactly; what follows it is skipped up to the next '>'.
    bool doctype() {
        if (!literal("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\"")) {
            return false;
        }
        const size_t end = s.find('>', pos);
        if (end == std::string::npos) {
            return fail("unterminated DOCTYPE");
        }
        pos = end + 1;
        return true;
    }

    // Character data up to the next '<', with its references resolved.
    bool text(std::string& out) {
        out.clear();
        while (pos < s.size() && s[pos] != '<') {
            const char c = s[pos];
            // Looks back from the '>' for the two brackets. One written as &gt; never gets here,
            // so "]]&gt;" is accepted.
            if (c == '>' && pos >= 2 && s.compare(pos - 2, 3, "]]>") == 0) {
                return fail("]]> in text");
            }
            // Without the cast, bytes of multibyte UTF-8 characters could be negative where char
            // is signed and would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                return fail("control character in text");
            }
            if (c != '&') {
                out += c;
                ++pos;
                continue;
            }
            const size_t semi = s.find(';', pos);
            if (semi == std::string::npos) {
                return fail("unterminated reference");
            }
            // The name without '&' and ';': "&#65;" gives "#65".
            const std::string ref = s.substr(pos + 1, semi - pos - 1);
            static const std::map<std::string, std::string> named = {
                {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
            const auto it = named.find(ref);
            if (it != named.end()) {
                out += it->second;
            } else if (ref.size() > 1 && ref[0] == '#' &&
                       ref.find_first_not_of("0123456789", 1) == std::string::npos) {
                // Only decimal digits reach this call, so a hexadecimal reference is unknown. A
                // number too large for long becomes the largest long and fails the range check.
                const long code = std::strtol(ref.c_str() + 1, nullptr, 10);
                if (code <= 0 || code > 0x7f) {
                    return fail("character reference outside ASCII");
                }
                out += static_cast<char>(code);
            } else {
                return fail("unknown reference &" + ref + ";");
            }
            // Moves on only after the reference is resolved, so an error points at its '&'. The
            // replacement is not scanned again: "&amp;lt;" yields "&lt;".
            pos = semi + 1;
        }
        return true;
    }

    bool element(const std::string& name, std::string& out) {
        if (!literal("<" + name + ">")) {
            return false;
        }
        if (!text(out)) {
            return false;
        }
        return literal("</" + name + ">");
    }

    // The entries of a dict up to its </dict>, each under prefix + key.
    bool entries(std::map<std::string, std::string>& out, const std::string& prefix = "") {
        // Leaves </dict> for the caller to consume. At the end of the text element() fails, which
        // ends the loop.
        while (!peek("</dict>")) {
            std::string key;
            if (!element("key", key)) {
                return false;
            }
            // Compares whole paths, so the same key may appear in two different dicts, as in t/0/n
            // and t/1/n.
            if (out.count(prefix + key) != 0) {
                return fail("key " + prefix + key + " given twice");
            }
            if (!value(out, prefix + key)) {
                return false;
            }
        }
        return true;
    }

    // One value at path; a container's entries go under path + "/".
    bool value(std::map<std::string, std::string>& out, const std::string& path) {
        std::string text;
        // Each literal in this list needs an entry in the map below, because at() throws for a
        // missing one.
        for (const char* empty : {"<true/>", "<false/>", "<string/>", "<array/>", "<dict/>"}) {
            if (peek(empty)) {
                static const std::map<std::string, std::string> read = {{"<true/>", "true"},
                                                                        {"<false/>", "false"},
                                                                        {"<string/>", ""},
                                                                        {"<array/>", "array of 0"},
                                                                        {"<dict/>", "dict"}};
                pos += std::string(empty).size();
                out[path] = read.at(empty);
                return true;
            }
        }
        if (peek("<string>")) {
            if (!element("string", text)) {
                return false;
            }
            out[path] = text;
            return true;
        }
        if (peek("<dict>")) {
            // The length of "<dict>"; peek() has already put pos at its first character.
            pos += 6;
            out[path] = "dict";
            return entries(out, path + "/") && literal("</dict>");
        }
        if (peek("<array>")) {
            pos += 7;
            size_t n = 0;
            while (!peek("</array>")) {
                // peek() has skipped trailing whitespace, so pos equals the size when the text
                // ends inside the array.
                if (pos >= s.size()) {
                    return fail("unterminated array");
                }
                if (!value(out, path + "/" + std::to_string(n++))) {
                    return false;
                }
            }
            pos += 8;
            // Written after the elements because their number is known only now; for two elements
            // n went from 0 to 2.
            out[path] = "array of " + std::to_string(n);
            return true;
        }
        return fail("key " + path + " without a string, true, false, array or dict value");
    }

    // A reference, so the text must outlive the reader.
    const std::string& s;
    size_t pos = 0;
    std::string error;
};

}  // namespace

// The reader is gone after this statement, but the Plist holds its own strings.
Plist readPlist(const std::string& text) {
    return Reader(text).read();
}

}  // namespace plistcheck
