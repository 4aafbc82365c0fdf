// Loading the configuration file: the byte-exact format as a table, and its errors.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "CfgFile.h"
#include "CfgModel.h"
#include "ErrorHandling.h"
#include "LoadOutcome.h"
#include "TestSupport.h"

using cfgtest::Model;
using cfgtest::modelOf;

namespace {

// Parses from memory; `path` only names the file in error messages, so most cases can leave it at
// the default.
CfgFile loadText(const std::string& text, const std::string& path = "test.cfg") {
    return CfgFile::parse(text, path);
}

// `text` is a std::string and not a char pointer because some cases contain NUL bytes, at which a
// C string would end.
struct LoadCase {
    const char* name;
    std::string text;
    Model expected;
};

// Built with a count: a std::string made from the literal "\0" would stop at the NUL and be empty.
const std::string NUL(1, '\0');

// A model lists only recognised sections that hold at least one recognised property, so an ignored
// line shows as a missing entry. In "[Application]]" the name is "Application]", which is unknown,
// and the property below it is dropped with it. In the carriage return case "[ArgOptions]\r" is
// still a known header, but "arguments\r" is no known name, so the section is absent from the
// expected model.
TEST(CfgFileLoad, FileTextToModel) {
    const LoadCase cases[] = {
        {"empty file", "", {}},
        {"comments and empty lines only; a commented header is no header",
         ";comment\n\n;[Application\n\n",
         {}},
        {"a ';' after the first column is text",
         "[Application]\napp.mainjar=x.jar ; main\n",
         {{"Application", {{"app.mainjar", {"x.jar ; main"}}}}}},
        {"last line without a line feed",
         "[Application]\napp.mainjar=x.jar",
         {{"Application", {{"app.mainjar", {"x.jar"}}}}}},
        {"bytes after the last ']' are ignored",
         "[Application] extra\napp.mainjar=x.jar\n",
         {{"Application", {{"app.mainjar", {"x.jar"}}}}}},
        {"the name runs to the last ']'", "[Application]]\napp.mainjar=x.jar\n", {}},
        {"unknown section names: empty, other case, blanks, NUL inside",
         "[]\narguments=1\n[argoptions]\narguments=2\n[ ArgOptions ]\narguments=3\n"
         "[ArgOptions" +
             NUL + "x]\narguments=4\n",
         {}},
        {"a header after a leading blank is a property line and keeps the section",
         "[ArgOptions]\n [Application]\narguments=1\n",
         {{"ArgOptions", {{"arguments", {"1"}}}}}},
        {"repeated property keeps every value in order; later '=' belong to the value",
         "[JavaOptions]\njava-options=-Xmx1g\njava-options=-Dx=y\n",
         {{"JavaOptions", {{"java-options", {"-Xmx1g", "-Dx=y"}}}}}},
        {"properties before the first header are ignored",
         "app.mainjar=x.jar\n[Application]\napp.mainclass=a.B\n",
         {{"Application", {{"app.mainclass", {"a.B"}}}}}},
        {"a repeated section with a recognised property replaces the earlier one",
         "[Application]\napp.mainjar=a.jar\n[ArgOptions]\narguments=1\n[Application]\n"
         "app.mainclass=b.C\n",
         {{"Application", {{"app.mainclass", {"b.C"}}}}, {"ArgOptions", {{"arguments", {"1"}}}}}},
        {"a repeated section without a recognised property changes nothing",
         "[Application]\napp.mainjar=a.jar\n[ArgOptions]\narguments=1\n[Application]\n"
         "app.mainClass=b.C\n",
         {{"Application", {{"app.mainjar", {"a.jar"}}}}, {"ArgOptions", {{"arguments", {"1"}}}}}},
        {"carriage returns stay as the last byte",
         "[Application]\r\napp.mainjar=x.jar\r\n[ArgOptions]\r\narguments\r\n",
         {{"Application", {{"app.mainjar", {"x.jar\r"}}}}}},
        {"empty name, escaped '=' in the name; a backslash in the value is kept",
         "[JavaOptions]\n=x\njava\\=options=x\njava-options=a\\=b\n",
         {{"JavaOptions", {{"java-options", {"a\\=b"}}}}}},
        {"'arguments=' and 'arguments' both add an empty value",
         "[ArgOptions]\narguments=\narguments\n",
         {{"ArgOptions", {{"arguments", {"", ""}}}}}},
        {"names are exact: case, blanks, a NUL after the name",
         "[Application]\nApp.mainjar=a\napp.mainjar =b\n app.mainjar=c\napp.mainjar" + NUL +
             "=d\n#app.mainjar=e\n",
         {}},
        {"the value keeps blanks, quotes and NUL bytes",
         "[Application]\napp.mainjar= \"x y\" '" + NUL + "'\n",
         {{"Application", {{"app.mainjar", {" \"x y\" '" + NUL + "'"}}}}}},
        {"every section and property name is recognised, in any section",
         "[Application]\napp.version=1\napp.mainjar=2\napp.mainmodule=3\napp.mainclass=4\n"
         "app.classpath=5\napp.modulepath=6\napp.runtime=7\napp.splash=8\napp.memory=9\n"
         "arguments=10\njava-options=11\n[JavaOptions]\napp.runtime=r\n[AppCDSJavaOptions]\n"
         "java-options=a\n[AppCDSGenerateCacheJavaOptions]\njava-options=g\n[ArgOptions]\n"
         "app.mainjar=m\n",
         {{"Application",
           {{"app.version", {"1"}},
            {"app.mainjar", {"2"}},
            {"app.mainmodule", {"3"}},
            {"app.mainclass", {"4"}},
            {"app.classpath", {"5"}},
            {"app.modulepath", {"6"}},
            {"app.runtime", {"7"}},
            {"app.splash", {"8"}},
            {"app.memory", {"9"}},
            {"arguments", {"10"}},
            {"java-options", {"11"}}}},
          {"JavaOptions", {{"app.runtime", {"r"}}}},
          {"AppCDSJavaOptions", {{"java-options", {"a"}}}},
          {"AppCDSGenerateCacheJavaOptions", {{"java-options", {"g"}}}},
          {"ArgOptions", {{"app.mainjar", {"m"}}}}}},
    };
    for (const LoadCase& c : cases) {
        // Names the case in a failure message; EXPECT_EQ then lets the remaining cases run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, modelOf(loadText(c.text)));
    }
}

// `count` property lines of `width` bytes each in [JavaOptions].
std::string optionLines(int count, std::size_t width) {
    // This header takes 14 bytes, which shifts every line that follows.
    std::string out = "[JavaOptions]\n";
    for (int i = 0; i < count; ++i) {
        // The running number makes each value different, so a line that is lost, doubled or out of
        // order changes the model.
        std::string line = "java-options=-D" + std::to_string(i) + "=";
        // Leaves one byte of `width` for the line feed. With width 37, "java-options=-D0=" has 17
        // bytes and gets 19 'v' to reach 36. resize would also cut a longer line, so `width` must
        // leave room for the number and its '='.
        line.resize(width - 1, 'v');
        out += line + "\n";
    }
    return out;
}

// The file is read in chunks: whatever way its lines fall on them, the model or the error is
// the one its bytes give.
TEST(CfgFileLoad, ReadsTheWholeFileAtThePath) {
    // This header is 13 bytes with its line feed. In the 8 KiB case the 11 taken off stands for
    // "arguments=" and the line feed, so 13 + 10 + 8168 = 8191 bytes come first and the line feed
    // is byte 8192, the last of the first 8 KiB.
    const std::string header = "[ArgOptions]\n";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"carriage returns and NUL bytes", "[Application]\r\napp.mainjar=x" + NUL + ".jar\r\n"},
        {"empty", ""},
        {"lines that cross every 8 KiB boundary", optionLines(2000, 37)},
        {"a line feed right at 8 KiB",
         header + "arguments=" + std::string(8192 - header.size() - 11, 'x') + "\narguments=y\n"},
        {"a 100 KiB line without a line feed",
         header + "arguments=" + std::string(100 * 1024, 'z')},
        {"a header without ']' far beyond the first chunk",
         optionLines(1000, 50) + "[Application\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so that none can read the file of the one before.
        testsupport::TempDir dir;
        const std::string path = dir / "app.cfg";
        testsupport::writeFile(path, c.bytes);
        const testsupport::Loaded fromFile =
            testsupport::loadWith([&] { return CfgFile::load(path); });
        // Parses the same bytes in one piece as the reference. It gets the same path because error
        // texts contain it, and they are compared below.
        const testsupport::Loaded fromBytes =
            testsupport::loadWith([&] { return CfgFile::parse(c.bytes, path); });
        // Failure and error text are compared as well as the model, since the case with the
        // unclosed header has to fail in the same way on both sides.
        EXPECT_EQ(fromBytes.failed, fromFile.failed);
        EXPECT_EQ(fromBytes.error, fromFile.error);
        EXPECT_EQ(modelOf(fromBytes.cfg), modelOf(fromFile.cfg));
    }
    // The loop only shows that both ways agree, so the first case is also held against a fixed
    // model: the NUL stays inside the value and the carriage return at its end.
    const Model expected = {{"Application", {{"app.mainjar", {"x" + NUL + ".jar\r"}}}}};
    EXPECT_EQ(expected, modelOf(loadText(cases[0].bytes)));
}

// The error, its site's text and the position that what() shows.
void expectLoadError(const VxErrorBase& e, const std::string& message) {
    EXPECT_EQ(message, e.rawMessage());
    // what() belongs to std::runtime_error, which is reached by a cross cast from the launcher's
    // error type. An error without that base makes the cast throw std::bad_cast, which fails the
    // test.
    const std::string what = dynamic_cast<const std::runtime_error&>(e).what();
    // rfind with position 0 can match only at the very start, so this checks a prefix. The line
    // number after the parenthesis is left unchecked, so edits to CfgFile.cpp do not break the
    // tests.
    EXPECT_EQ(0u, what.rfind("CfgFile.cpp(", 0)) << what;
    EXPECT_NE(std::string::npos, what.find(") at load(): " + message)) << what;
}

TEST(CfgFileLoad, MissingFile) {
    testsupport::TempDir dir;
    const std::string path = dir / "missing.cfg";
    try {
        CfgFile::load(path);
        // Without this a load that returns normally would pass the test. An exception of another
        // type is not caught here and fails the test through the framework.
        FAIL() << "no error";
    } catch (const VxErrorBase& e) {
        // The system's text comes from strerror, since its wording can differ between platforms.
        expectLoadError(e, "Error opening \"" + path + "\" file: " + std::strerror(ENOENT));
    }
}

TEST(CfgFileLoad, HeaderWithoutClosingBracketStopsAtItsLine) {
    // Empty lines and comments count; the later header would be a second error.
    try {
        loadText("\n;[comment\n[Application\napp.mainjar=x\n[ArgOptions\n", "my app.cfg");
        FAIL() << "no error";
    } catch (const VxErrorBase& e) {
        // The count starts at 1: the empty line is 1, the comment 2 and the unclosed header 3. An
        // error at 5 would mean that parsing had gone on to the second bad header.
        expectLoadError(e, "Error parsing [my app.cfg] file at 3: Missing ']' character");
    }
}

// Reading them could wait for a writer or never end.
TEST(CfgFileLoad, OnlyARegularFileIsRead) {
    testsupport::TempDir dir;
    const std::string fifo = dir / "fifo.cfg";
    // Nothing ever opens this FIFO for writing, so a load that opened it in blocking mode would
    // hang the test instead of failing it. ASSERT stops here if it cannot be made, as the loop
    // would then report a missing file.
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
    // The list needs elements of one type, hence the explicit std::string around the device path.
    // A directory, a FIFO and a device that never reaches its end must all give the same message.
    for (const std::string& path : {dir.path(), fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        try {
            CfgFile::load(path);
            FAIL() << "no error";
        } catch (const VxErrorBase& e) {
            expectLoadError(e, "Launcher config file \"" + path + "\" is not a regular file");
        }
    }

    const std::string link = dir / "link.cfg";
    testsupport::writeFile(dir / "real/app.cfg", "[Application]\napp.mainclass=a.Main\n");
    // A relative link target is resolved from the directory of the link, not from the current
    // directory, so this points to the file just written.
    testsupport::makeSymlink("real/app.cfg", link);
    const Model expected = {{"Application", {{"app.mainclass", {"a.Main"}}}}};
    // The rule applies to what the path leads to: a symbolic link to a regular file still loads.
    EXPECT_EQ(expected, modelOf(CfgFile::load(link)));
}

}  // namespace
