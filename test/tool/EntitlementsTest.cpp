// The entitlements the launcher is signed with: a well-formed property list of exactly four grants.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "PlistCheck.h"
#include "TestSupport.h"

namespace {

// The parse must succeed before the grants are compared, because the entries of a refused list may
// be incomplete.
TEST(Entitlements, GrantExactlyWhatTheVirtualMachineNeeds) {
    const std::string text = testsupport::readFile(VX_ENTITLEMENTS_PATH);
    const plistcheck::Plist plist = plistcheck::readPlist(text);
    ASSERT_TRUE(plist.ok) << plist.error << "\n" << text;
    const std::map<std::string, std::string> granted = {
        // The virtual machine's compilers write code to memory and run it.
        {"com.apple.security.cs.allow-jit", "true"},
        {"com.apple.security.cs.allow-unsigned-executable-memory", "true"},
        // The runtime's libraries and the application's native ones carry other signatures.
        {"com.apple.security.cs.disable-library-validation", "true"},
        // DYLD_ variables given to the application keep their effect.
        {"com.apple.security.cs.allow-dyld-environment-variables", "true"},
    };
    // Map equality works in both directions: a missing grant, an additional one and one set to
    // false all fail here.
    EXPECT_EQ(granted, plist.entries) << text;
}

// The reader the check above trusts: each broken list is refused, saying where.
TEST(Entitlements, TheReaderRefusesWhatIsNoSuchPropertyList) {
    // A valid beginning up to and including the opening plist tag. The cases below append to it or
    // cut it, so each can differ from an accepted list in one place.
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n";
    const auto list = [&](const std::string& dict) { return head + dict + "</plist>\n"; };
    // Covers a named reference in a key, a named and a numeric one in a value, and the short form
    // of false. Character 65 is A, so the string reads as "<xA".
    const plistcheck::Plist good = plistcheck::readPlist(
        list("<dict><key>a&amp;b</key><string>&lt;x&#65;</string><key>c</key><false/></dict>"));
    ASSERT_TRUE(good.ok) << good.error;
    EXPECT_EQ((std::map<std::string, std::string>{{"a&b", "<xA"}, {"c", "false"}}), good.entries);
    // Array elements are numbered from 0 and dict keys are appended to the path of their dict. The
    // x therefore sits at t/0/n: array t, its first element, key n. The second element of t is an
    // empty array, and d is an empty dict in its short form.
    const plistcheck::Plist nested = plistcheck::readPlist(
        list("<dict><key>t</key><array><dict><key>n</key><string>x</string><key>e</key>"
             "<array><string>a</string></array></dict><array/></array><key>d</key><dict/></dict>"));
    ASSERT_TRUE(nested.ok) << nested.error;
    EXPECT_EQ((std::map<std::string, std::string>{{"t", "array of 2"},
                                                  {"t/0", "dict"},
                                                  {"t/0/n", "x"},
                                                  {"t/0/e", "array of 1"},
                                                  {"t/0/e/0", "a"},
                                                  {"t/1", "array of 0"},
                                                  {"d", "dict"}}),
              nested.entries);

    // Each error is the reason expected from the first rule the text breaks, which need not name
    // the mistake itself. In the unclosed dict, the reader meets </plist> where only </dict> or
    // another key may follow, so it asks for <key>. In the unclosed array, x is element 0 and the
    // </dict> after it is taken for element 1, hence the path a/1.
    const struct {
        const char* name;
        std::string text;
        const char* error;  // the start of the reason
    } cases[] = {
        {"no XML declaration", "<plist version=\"1.0\"><dict></dict></plist>",
         "no XML declaration"},
        {"another encoding",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + head.substr(head.find('\n')),
         "XML declaration without version 1.0 and UTF-8"},
        {"no DOCTYPE", head.substr(0, head.find("<!DOCTYPE")) + "<plist version=\"1.0\">",
         "expected <!DOCTYPE"},
        {"an unclosed dict", head + "<dict><key>a</key><true/></plist>\n", "expected <key>"},
        {"a key without a value", list("<dict><key>a</key></dict>"),
         "key a without a string, true, false, array or dict value"},
        {"a value of another type", list("<dict><key>a</key><integer>1</integer></dict>"),
         "key a without a string, true, false, array or dict value"},
        {"a key given twice", list("<dict><key>a</key><true/><key>a</key><false/></dict>"),
         "key a given twice"},
        {"an unknown entity", list("<dict><key>a</key><string>&nbsp;</string></dict>"),
         "unknown reference &nbsp;"},
        {"a reference without ';'", list("<dict><key>a</key><string>&amp</string></dict>"),
         "unterminated reference"},
        {"a character reference beyond ASCII",
         list("<dict><key>a</key><string>&#233;</string></dict>"),
         "character reference outside ASCII"},
        {"a control character", list("<dict><key>a\x01</key><true/></dict>"),
         "control character in text"},
        {"]]> in text", list("<dict><key>a]]></key><true/></dict>"), "]]> in text"},
        {"text after the list", list("<dict></dict>") + "x", "text after </plist>"},
        {"an unclosed array", list("<dict><key>a</key><array><string>x</string></dict>"),
         "key a/1 without a string, true, false, array or dict value"},
        {"a nested key given twice",
         list("<dict><key>a</key><dict><key>b</key><true/><key>b</key><true/></dict></dict>"),
         "key a/b given twice"},
    };
    for (const auto& c : cases) {
        // Adds the name of the case to any failure below, since all cases share the same checks.
        SCOPED_TRACE(c.name);
        const plistcheck::Plist plist = plistcheck::readPlist(c.text);
        EXPECT_FALSE(plist.ok);
        // rfind with position 0 can match only at the start, so this is a prefix test. The offset
        // that follows the reason is left out of the table, so a case can be reworded without
        // counting characters.
        EXPECT_EQ(0u, plist.error.rfind(c.error, 0)) << plist.error;
        // The offset is checked for its presence only, not its value.
        EXPECT_NE(std::string::npos, plist.error.find(" at offset ")) << plist.error;
    }
}

}  // namespace
