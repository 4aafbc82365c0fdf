// Fuzz target: FileUtils path functions and the tstrings split and replace, checked against their
// invariants.
//
// The input is up to three fields separated by line feeds: a subject (also a
// path), a search text or delimiter (also a second path) and a replacement.
// The last field keeps any further line feeds; NUL bytes are kept everywhere.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "FileUtils.h"
#include "FuzzCheck.h"
#include "tstrings.h"

namespace {

// The empty test comes first because s.size() - 1 would wrap around for an empty string and index
// far outside it.
bool endsWithSeparator(const std::string& s) {
    return !s.empty() && FileUtils::isDirSeparator(s[s.size() - 1]);
}

bool hasSeparator(const std::string& s) {
    return s.find_first_of("/\\") != std::string::npos;
}

bool isPrefix(const std::string& prefix, const std::string& s) {
    // compare clips its range to the length of s, so a short s gives a mismatch, not an exception:
    // "abc" against "ab" is unequal.
    return s.compare(0, prefix.size(), prefix) == 0 && prefix.size() <= s.size();
}

bool isSuffix(const std::string& suffix, const std::string& s) {
    // The length test must stay in front: with a suffix longer than s the subtraction below would
    // wrap, and compare would throw std::out_of_range.
    return suffix.size() <= s.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The rules of tstrings::replace done the plain way: erase and insert in place,
// then continue behind the inserted text.
std::string referenceReplace(const std::string& s, const std::string& search,
                             const std::string& replacement) {
    // find returns its start position for an empty search text, so without this return the loop
    // would never end.
    if (search.empty()) {
        return s;
    }
    std::string work = s;
    std::string::size_type pos = 0;
    while ((pos = work.find(search, pos)) != std::string::npos) {
        work.erase(pos, search.size());
        work.insert(pos, replacement);
        // Moving past the insertion keeps it from being matched again. Replacing "a" by "aa" in
        // "aa" gives "aaa" with pos 2, then "aaaa" with pos 4, and stops.
        pos += replacement.size();
    }
    return work;
}

void checkPath(const std::string& p) {
    const std::string dir = FileUtils::dirname(p);
    FUZZ_CHECK(!endsWithSeparator(dir));
    FUZZ_CHECK(isPrefix(dir, p));
    // A non-empty parent must be strictly shorter than the path, which also keeps the index
    // p[dir.size()] further down inside the string.
    FUZZ_CHECK(dir.empty() || dir.size() < p.size());
    if (!hasSeparator(p)) {
        FUZZ_CHECK(dir.empty());
    }
    // What dirname drops starts with a separator.
    FUZZ_CHECK(dir.empty() || FileUtils::isDirSeparator(p[dir.size()]));

    const std::string base = FileUtils::basename(p);
    FUZZ_CHECK(!hasSeparator(base));
    FUZZ_CHECK(isSuffix(base, p));
    // For "a/b" the base is "b" and index 3 - 1 - 1 = 1 is the slash. When the base is the whole
    // path the first alternative decides, so the index never wraps.
    FUZZ_CHECK(base.size() == p.size() || FileUtils::isDirSeparator(p[p.size() - base.size() - 1]));

    const std::string trimmed = FileUtils::removeTrailingSlash(p);
    FUZZ_CHECK(!endsWithSeparator(trimmed));
    FUZZ_CHECK(isPrefix(trimmed, p));
    // Whatever was cut off must consist of separators alone: for "a//" the scan starts at 1 and
    // finds nothing else.
    FUZZ_CHECK(p.find_first_not_of("/\\", trimmed.size()) == std::string::npos);

    const std::string suffix = FileUtils::suffix(p);
    FUZZ_CHECK(isSuffix(suffix, p));
    FUZZ_CHECK(suffix.empty() || suffix[0] == '.');
    // A dot in a directory name must not count: for "a.b/c" the text from the dot holds a
    // separator, so only an empty suffix passes.
    FUZZ_CHECK(!hasSeparator(suffix));

    const std::string replaced = FileUtils::replaceSuffix(p, ".cfg");
    FUZZ_CHECK(isSuffix(".cfg", replaced));
    // The 4 is the length of ".cfg": "a.txt" gives 5 - 4 + 4 = 5 for "a.cfg", and "a", without a
    // suffix, gives 1 - 0 + 4 = 5 as well.
    FUZZ_CHECK(replaced.size() == p.size() - suffix.size() + 4);
    FUZZ_CHECK(isPrefix(p.substr(0, p.size() - suffix.size()), replaced));

    const std::string normal = FileUtils::normalizePath(p);
    // Equal lengths are established first because the loop below indexes both strings with the
    // same i.
    FUZZ_CHECK(normal.size() == p.size());
    FUZZ_CHECK(normal.find('\\') == std::string::npos);
    for (std::string::size_type i = 0; i < p.size(); ++i) {
        FUZZ_CHECK(normal[i] == p[i] || (p[i] == '\\' && normal[i] == '/'));
    }

    // Holds for every input, so even a name ending in ".exe" has to come back unchanged.
    FUZZ_CHECK(FileUtils::stripExeSuffix(p) == p);

    if (!p.empty() && FileUtils::isDirSeparator(p[0])) {
        FUZZ_CHECK(FileUtils::toAbsolutePath(p) == p);
    }
}

// Checks that the stream form and combinePath agree, then derives the expected result from whether
// either side is empty.
void checkCombine(const std::string& a, const std::string& b) {
    const std::string joined = FileUtils::combinePath(a, b);
    const std::string built = FileUtils::mkpath() << a << b;
    FUZZ_CHECK(built == joined);
    if (a.empty()) {
        FUZZ_CHECK(joined == b);
    } else if (b.empty()) {
        FUZZ_CHECK(joined == a);
    } else {
        const std::string head = FileUtils::removeTrailingSlash(a) + "/";
        FUZZ_CHECK(isPrefix(head, joined));
        // The prefix check above guarantees that head.size() is within joined, so substr cannot
        // throw. With "x//" and "/y" the head is "x/", and the tail may be "y" or "/y".
        const std::string tail = joined.substr(head.size());
        // At most one leading separator of the second path is dropped.
        FUZZ_CHECK(tail == b || (FileUtils::isDirSeparator(b[0]) && tail == b.substr(1)));
        // The parent of a joined single component is the trimmed first path.
        if (!hasSeparator(b) && !FileUtils::removeTrailingSlash(a).empty() && b != ".") {
            FUZZ_CHECK(FileUtils::dirname(joined) == FileUtils::removeTrailingSlash(a));
            FUZZ_CHECK(FileUtils::basename(joined) == b);
        }
    }
}

void checkSplit(const std::string& s, const std::string& delim) {
    const std::string sentinel("\x01kept");
    // The preset element shows that split appends to the vector and leaves what it already holds.
    std::vector<std::string> keep(1, sentinel);
    tstrings::split(keep, s, delim, tstrings::SplitKeepEmpty);
    std::vector<std::string> skip(1, sentinel);
    tstrings::split(skip, s, delim, tstrings::SplitSkipEmpty);
    FUZZ_CHECK(!keep.empty() && keep[0] == sentinel);
    FUZZ_CHECK(!skip.empty() && skip[0] == sentinel);
    // The checks above must come first, since erasing from an empty vector is undefined. From here
    // on the vectors hold only the pieces.
    keep.erase(keep.begin());
    skip.erase(skip.begin());

    // An empty subject or delimiter yields no pieces at all, not one empty piece, even when empty
    // pieces are kept.
    if (s.empty() || delim.empty()) {
        FUZZ_CHECK(keep.empty() && skip.empty());
        return;
    }
    // Keeping empty pieces makes the split reversible: "a,,b" becomes "a", "" and "b", which join
    // to "a,,b" again.
    FUZZ_CHECK(tstrings::join(keep.begin(), keep.end(), delim) == s);
    std::vector<std::string> nonEmpty;
    for (const std::string& piece : keep) {
        // The search is leftmost, so no piece holds a whole delimiter.
        FUZZ_CHECK(piece.find(delim) == std::string::npos);
        if (!piece.empty()) {
            nonEmpty.push_back(piece);
        }
    }
    // Skipping must equal keeping with the empty pieces filtered out, in the same order: "a,,b"
    // leaves "a" and "b".
    FUZZ_CHECK(skip == nonEmpty);

    // Splitting and joining with the replacement is a replace.
    FUZZ_CHECK(tstrings::join(keep.begin(), keep.end(), "#") == referenceReplace(s, delim, "#"));
}

void checkReplace(const std::string& s, const std::string& search, const std::string& replacement) {
    FUZZ_CHECK(tstrings::replace(s, search, replacement) ==
               referenceReplace(s, search, replacement));
    // Inserted text is never searched again, also when it holds the search text.
    const std::string grown = search + search;
    FUZZ_CHECK(tstrings::replace(s, search, grown) == referenceReplace(s, search, grown));
}

void checkStrings(const std::string& s, const std::string& t) {
    const std::string lower = tstrings::toLower(s);
    FUZZ_CHECK(lower.size() == s.size());
    for (std::string::size_type i = 0; i < s.size(); ++i) {
        // Going through unsigned char keeps bytes from 0x80 up out of the negative range; only
        // ASCII capitals may change, independent of the locale.
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const char expected = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : s[i];
        FUZZ_CHECK(lower[i] == expected);
    }
    // Only symmetry is checked here: swapping the operands must not change the answer.
    FUZZ_CHECK(tstrings::equals(s, t, tstrings::CaseInsensitive) ==
               tstrings::equals(t, s, tstrings::CaseInsensitive));
    FUZZ_CHECK(tstrings::startsWith(s, t) == isPrefix(t, s));
    FUZZ_CHECK(tstrings::endsWith(s, t) == isSuffix(t, s));

    // The second text acts as a set of characters to strip from both ends: "-a-b-" trimmed by "-"
    // may keep its inner dash.
    const std::string trimmed = tstrings::trim(s, t);
    FUZZ_CHECK(s.find(trimmed) != std::string::npos);
    // An empty result has no first or last character to look at, and an empty set leaves nothing
    // to forbid.
    if (!t.empty() && !trimmed.empty()) {
        FUZZ_CHECK(t.find(trimmed[0]) == std::string::npos);
        FUZZ_CHECK(t.find(trimmed[trimmed.size() - 1]) == std::string::npos);
    }
}

template <class T>
std::string streamed(const T& v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// The message builder writes every value as a default std::ostream would.
void checkMessageBuilder(const std::string& s) {
    // Starting from zero defines the bytes that a subject shorter than eight does not fill. The
    // casts below then derive every number from this one value.
    std::uint64_t bits = 0;
    std::memcpy(&bits, s.data(), s.size() < sizeof(bits) ? s.size() : sizeof(bits));
    const int i = static_cast<int>(bits);
    const long l = static_cast<long>(bits);
    const unsigned long ul = static_cast<unsigned long>(bits);
    const long long ll = static_cast<long long>(bits);
    const unsigned u = static_cast<unsigned>(bits);
    // The address is arbitrary and is only printed, never dereferenced.
    const void* p = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(bits));
    const char c = s.empty() ? 'x' : s[0];
    // The subject goes in both as a string, written in full, and as a C string, which ends at the
    // first NUL, so the builder has to keep the two apart.
    const std::string built = (tstrings::any(s) << i << '|' << l << ul << ll << u << p << c << s
                                                << s.c_str() << static_cast<short>(bits))
                                  .str();
    std::ostringstream expected;
    expected << s << i << '|' << l << ul << ll << u << p << c << s << s.c_str()
             << static_cast<short>(bits);
    FUZZ_CHECK(built == expected.str());
    // The text for a null pointer depends on the standard library, so it is taken from a real
    // stream and not spelled out.
    FUZZ_CHECK((tstrings::any() << static_cast<const void*>(nullptr)).str() ==
               streamed(static_cast<const void*>(nullptr)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string fields[3];
    std::string::size_type start = 0;
    for (int i = 0; i < 3; ++i) {
        // The third field never looks for a line feed, which is how it keeps any that remain.
        const std::string::size_type nl = i < 2 ? input.find('\n', start) : std::string::npos;
        if (nl == std::string::npos) {
            fields[i] = input.substr(start);
            // Placing start at the end makes the later fields empty, since substr accepts a
            // position equal to the size. "a/b\nc" gives "a/b", then "c" with start at 5, then "".
            start = input.size();
        } else {
            fields[i] = input.substr(start, nl - start);
            start = nl + 1;
        }
    }
    const std::string& subject = fields[0];
    const std::string& search = fields[1];
    const std::string& replacement = fields[2];

    checkPath(subject);
    checkPath(search);
    checkCombine(subject, search);
    // Run in both orders, so each field serves as the first and as the second path.
    checkCombine(search, subject);
    checkSplit(subject, search);
    checkReplace(subject, search, replacement);
    checkStrings(subject, search);
    checkMessageBuilder(subject);
    return 0;
}
