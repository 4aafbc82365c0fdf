// Tests of the byte-string helpers and the tstrings::any message builder.
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FoldingLocales.h"
#include "tstrings.h"

namespace {

using namespace tstrings;

// Gives boolean results a text form, so that they fit the same table as the string results.
std::string yes(bool v) {
    return v ? "true" : "false";
}

// Split results shown as "[piece]..." so that empty pieces stay visible.
std::string splitted(const std::string& s, const std::string& delimiter, SplitType type,
                     std::vector<std::string> out = std::vector<std::string>()) {
    // split appends to what it is given, which is why out is taken by value and may start filled:
    // {"z"} and "a:b" show as "[z][a][b]".
    split(out, s, delimiter, type);
    std::string shown;
    for (const std::string& piece : out) {
        shown += "[" + piece + "]";
    }
    return shown;
}

// Takes a vector so that a table row can spell its input as a braced list; join itself wants a
// pair of iterators.
std::string joined(const std::vector<std::string>& v, const std::string& delimiter) {
    return join(v.begin(), v.end(), delimiter);
}

// The actual value is computed while the table is built, so all helper calls have run before the
// first comparison.
struct HelperCase {
    const char* what;
    std::string actual;
    std::string expected;
};

// The searches go from left to right and never look back. In "a---b" the delimiter "--" matches at
// index 1 and the search resumes at 3, leaving "-b". Removing "ab" from "aabb" joins the outer
// bytes to a new "ab", which stays.
TEST(Tstrings, HelperEdgeCases) {
    // The bytes '@' and '[' lie just outside 'A' to 'Z', and '`' and '{' just outside 'a' to 'z',
    // so an off-by-one range would show. The second argument of trim is a set of bytes: "xyaxby"
    // loses x and y at its ends but keeps the inner x.
    const HelperCase cases[] = {
        {"equals is byte-exact", yes(equals("ABC", "abc", CaseSensitive)), "false"},
        {"equals ignoring case", yes(equals("ABC", "abc", CaseInsensitive)), "true"},
        {"high bytes never fold", yes(equals("\xC4", "\xE4", CaseInsensitive)), "false"},
        {"different lengths", yes(equals("ab", "abc", CaseInsensitive)), "false"},
        {"toLower changes only A-Z", toLower("AZ\xC4@[`{"), "az\xC4@[`{"},
        {"prefix longer than string", yes(startsWith("ab", "abc")), "false"},
        {"empty prefix of empty string", yes(startsWith("", "")), "true"},
        {"prefix ignoring case", yes(startsWith("ABc", "ab", CaseInsensitive)), "true"},
        {"prefix is case-sensitive", yes(startsWith("ABc", "ab")), "false"},
        {"string ends with itself", yes(endsWith("x", "x")), "true"},
        {"suffix longer than string", yes(endsWith("x", "xx")), "false"},
        {"empty suffix", yes(endsWith("abc", "")), "true"},
        {"suffix mismatch", yes(endsWith("abc", "ac")), "false"},

        {"split single-byte", splitted("a:b:c", ":", SplitKeepEmpty), "[a][b][c]"},
        {"keep empty inside", splitted("a::b", ":", SplitKeepEmpty), "[a][][b]"},
        {"keep empty at both ends", splitted(":a:", ":", SplitKeepEmpty), "[][a][]"},
        {"only the delimiter", splitted(":", ":", SplitKeepEmpty), "[][]"},
        {"skip empty", splitted(":a::b:", ":", SplitSkipEmpty), "[a][b]"},
        {"skip keeps one-byte pieces", splitted("a:bc", ":", SplitSkipEmpty), "[a][bc]"},
        {"appends behind what out holds", splitted("a:b", ":", SplitKeepEmpty, {"z"}), "[z][a][b]"},
        {"empty string adds nothing", splitted("", ":", SplitKeepEmpty, {"z"}), "[z]"},
        {"empty delimiter adds nothing", splitted("a:b", "", SplitKeepEmpty, {"z"}), "[z]"},
        {"string shorter than delimiter", splitted("ab", "abc", SplitSkipEmpty), "[ab]"},
        {"multi-byte delimiter", splitted("a--b", "--", SplitKeepEmpty), "[a][b]"},
        {"occurrences never overlap", splitted("a---b", "--", SplitKeepEmpty), "[a][-b]"},
        {"no occurrence", splitted("abc", "--", SplitKeepEmpty), "[abc]"},

        {"replace every occurrence", replace("aaa", "a", "b"), "bbb"},
        {"inserted text not rescanned", replace("aa", "a", "aa"), "aaaa"},
        {"joint of two pieces not rescanned", replace("aabb", "ab", ""), "ab"},
        {"empty search", replace("abc", "", "x"), "abc"},
        {"no occurrence", replace("abc", "x", "y"), "abc"},
        {"multi-byte at both ends", replace("$A/$A", "$A", "/opt"), "/opt//opt"},
        {"case-sensitive match", replace("Aa", "a", "b"), "Ab"},

        {"trim both ends", trim("  a b  ", " "), "a b"},
        {"trim everything", trim("   ", " "), ""},
        {"trim nothing", trim("xay", ""), "xay"},
        {"trim any of the bytes", trim("xyaxby", "yx"), "axb"},
        {"trim empty string", trim("", " "), ""},

        {"join empty range", joined({}, ", "), ""},
        {"join one", joined({"a"}, ", "), "a"},
        {"join two", joined({"a", "b"}, ", "), "a, b"},
        {"join keeps empty strings", joined({"", "b", ""}, ":"), ":b:"},
    };
    for (const HelperCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, c.actual);
    }
}

TEST(Tstrings, ModeValuesOutsideTheirNames) {
    // Any value but CaseInsensitive compares exactly; any but SplitSkipEmpty keeps empty pieces.
    for (const int v : {2, -1, 255, 1 << 20}) {
        SCOPED_TRACE(v);
        const CompareType ct = static_cast<CompareType>(v);
        // Each pair with differing case would match if case were ignored, so a false result proves
        // the exact comparison.
        EXPECT_FALSE(equals("ABC", "abc", ct));
        EXPECT_TRUE(equals("abc", "abc", ct));
        EXPECT_FALSE(startsWith("ABc", "ab", ct));
        EXPECT_FALSE(endsWith("aBC", "bc", ct));
        EXPECT_EQ("[][a][][b][]", splitted(":a::b:", ":", static_cast<SplitType>(v)));
    }
}

// Gives the process back the locale it had.
class LocaleGuard {
public:
    // A null name only queries the locale. The result is copied because a later setlocale call may
    // overwrite the string it points to.
    LocaleGuard() : saved(std::setlocale(LC_ALL, nullptr)) {}
    ~LocaleGuard() { std::setlocale(LC_ALL, saved.c_str()); }

    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

private:
    std::string saved;
};

TEST(Tstrings, ToLowerIgnoresTheLocale) {
    // Locales whose own tolower folds more than 'A' to 'Z': in a Turkish one 'I' becomes a
    // dotless i (0xFD), 0xDD an 'i' and 0xC0 0xE0.
    const FoldingLocales locales;
    // Declared after the locales and so destroyed before them: the old locale is back while the
    // directory and search path of the built ones still exist.
    const LocaleGuard restore;

    std::string bytes;
    std::string lowered;
    // The expected text comes from arithmetic, not from tolower, so no locale can affect it: 'I'
    // is 73, and 73 - 65 + 97 gives 105, 'i'.
    for (int c = 1; c < 256; ++c) {
        bytes += static_cast<char>(c);
        lowered += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    bool folds = false;
    for (const std::string& name : locales.names()) {
        SCOPED_TRACE(name);
        // A null result means that the machine lacks this locale. The current one is then
        // unchanged, so checking it under this name would prove nothing.
        if (!std::setlocale(LC_ALL, name.c_str())) {
            continue;
        }
        // Looks for a difference from plain ASCII folding in the C library itself. One locale that
        // shows it is enough, and later ones cannot clear the flag.
        folds = folds || std::tolower('I') != 'i' || std::tolower(0xC0) != 0xC0;
        EXPECT_EQ(lowered, toLower(bytes));
        // With a Turkish tolower the 'I' would become 0xFD and no longer match the 'i'.
        EXPECT_TRUE(equals("FILE", "file", CaseInsensitive));
        EXPECT_FALSE(equals("\xC0", "\xE0", CaseInsensitive));
        EXPECT_FALSE(equals("\xDD", "i", CaseInsensitive));
    }
    // Without such a locale the checks above would also pass for helpers that call tolower, so the
    // test reports a skip instead of a success.
    if (!folds) {
        GTEST_SKIP() << "no locale here folds other bytes than 'A' to 'Z'";
    }
}

TEST(Tstrings, UnsafeFormatReturnsTheWholeText) {
    // Around the first buffer (256 bytes with the NUL) and past a second one.
    for (const std::string::size_type size : {0, 1, 255, 256, 257, 300, 513}) {
        SCOPED_TRACE(size);
        const std::string text(size, 'x');
        // A text of 255 bytes just fits the first buffer with its NUL, and 256 is the first size
        // that does not.
        EXPECT_EQ(text, unsafe_format("%s", text.c_str()));
    }
    const std::string formatted =
        unsafe_format("%s|%d|%c", std::string(293, 'y').c_str(), 4242, 'z');
    // The parts add up to 293 + 1 + 4 + 1 + 1 = 300 bytes, so a text made of several conversions
    // also outgrows the first buffer.
    EXPECT_EQ(300u, formatted.size());
    EXPECT_EQ(std::string(293, 'y') + "|4242|z", formatted);
}

TEST(Tstrings, UnsafeFormatErrors) {
    try {
        unsafe_format(nullptr);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("Destination buffer can't be NULL", e.what());
    }

    // A wide character with no byte form in the classic locale makes vsnprintf fail.
    try {
        // Relies on the process being in the classic locale, since a UTF-8 one could convert this
        // character. That is one reason why a test that changes the locale has to restore it.
        unsafe_format("%ls", L"\x100");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The wording for EILSEQ differs between C libraries, so it is asked for here and not
        // spelled out.
        EXPECT_EQ(std::string("vsnprintf(%ls) failed. Error: ") + std::strerror(EILSEQ), e.what());
    }
}

TEST(Tstrings, Builder) {
    EXPECT_EQ("n=42", (any() << "n=" << 42).str());
    EXPECT_EQ("x", any("x").str());
    EXPECT_EQ("", any().str());

    const std::string path("/a b");
    // Larger than a signed 32-bit integer can hold (2147483647), so a builder that narrowed the
    // value would print another number.
    const unsigned long size = 4000000000ul;
    const int value = 7;
    // An ordinary stream supplies the expected text, because the address of value and the way a
    // pointer is printed cannot be written down beforehand.
    std::ostringstream plain;
    plain << "path \"" << path << "\" " << size << " " << -3 << " " << &value;
    EXPECT_EQ(
        plain.str(),
        (any(std::string("path \"")) << path << "\" " << size << " " << -3 << " " << &value).str());

    // Implicit from text where a builder is expected; str() leaves the text in place.
    const auto text = [](const any& message) { return message.str(); };
    EXPECT_EQ("literal", text("literal"));
    EXPECT_EQ("string", text(std::string("string")));
    // New text must go behind the initial one. A string stream opened on "a" in its default mode
    // would write from the start and leave just "b".
    any builder("a");
    builder << "b";
    EXPECT_EQ("ab", builder.str());
    EXPECT_EQ("ab", builder.str());
}

}  // namespace
