// Path functions: taking paths apart with either separator, joining, absolute paths, existence.
#include "FileUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "ErrorHandling.h"
#include "TestSupport.h"

namespace {

using Fn = std::string (*)(const std::string&, const std::string&);

// Checks the path functions of FileUtils, with tables of inputs and results for those that work on
// text alone and with real directories and links for those that ask the system. The lambdas after
// this type bring the text functions to one signature, so a single loop can run the whole table;
// those that need one path ignore the second. Tests of absolute paths change the current
// directory, which belongs to the whole process, so their fixture saves it and goes back
// afterwards.
struct Case {
    const char* function;
    Fn fn;
    std::string a;
    std::string b;
    std::string expected;
};

// A final dot is dropped before the last part is cut off, so /a/b/. gives /a while /a/b/ gives
// /a/b. A run of separators at the cut goes as a whole, and a path directly below the root gives
// an empty string.
const Fn dirname = [](const std::string& a, const std::string&) { return FileUtils::dirname(a); };
// Differs from dirname at the root: /a gives / here, not an empty string. A relative path without
// a separator still gives an empty string.
const Fn absDirname = [](const std::string& a, const std::string&) {
    return FileUtils::absoluteDirname(a);
};
const Fn basename = [](const std::string& a, const std::string&) { return FileUtils::basename(a); };
// Looks at the last part of the path alone, so a.b/c has no suffix. A leading dot counts, which
// makes .profile its own suffix, but the special name .. has none.
const Fn suffix = [](const std::string& a, const std::string&) { return FileUtils::suffix(a); };
// Separators at the end of the first path are removed, and one at the start of the second is
// absorbed by the joining slash: x and //y give x//y. If either path is empty, the other comes
// back without a slash added.
const Fn combine = [](const std::string& a, const std::string& b) {
    return FileUtils::combinePath(a, b);
};
// Removes a whole run of either separator, so a path made up of slashes becomes empty, the root
// included.
const Fn trailing = [](const std::string& a, const std::string&) {
    return FileUtils::removeTrailingSlash(a);
};
// A path without a suffix gets the new one appended. A dot in a directory name is not mistaken for
// one.
const Fn replaceSuffix = [](const std::string& a, const std::string& b) {
    return FileUtils::replaceSuffix(a, b);
};
// Turns each backslash into a slash one for one; doubled separators stay doubled.
const Fn normalize = [](const std::string& a, const std::string&) {
    return FileUtils::normalizePath(a);
};
// The table expects the name back with its .exe on this platform.
const Fn stripExe = [](const std::string& a, const std::string&) {
    return FileUtils::stripExeSuffix(a);
};
// The conversion to a string happens before the temporary builder ends, so the result does not
// depend on it.
const Fn build = [](const std::string& a, const std::string& b) {
    return std::string(FileUtils::mkpath() << a << b);
};

TEST(FileUtilsTest, PureFunctionsOnSamplePaths) {
    const Case cases[] = {
        {"dirname", dirname, "/a/b/c", "", "/a/b"},
        {"dirname", dirname, "/a/b/", "", "/a/b"},
        {"dirname", dirname, "/a/b/.", "", "/a"},
        {"dirname", dirname, "a//b", "", "a"},
        {"dirname", dirname, "./x", "", "."},
        {"dirname", dirname, "/a", "", ""},
        {"dirname", dirname, "/", "", ""},
        {"dirname", dirname, "a", "", ""},
        {"dirname", dirname, "", "", ""},
        {"dirname", dirname, "/.", "", ""},
        {"dirname", dirname, "\\a\\b\\c", "", "\\a\\b"},
        {"dirname", dirname, "a/b\\.", "", "a"},
        {"dirname", dirname, "a\\/\\b", "", "a"},
        {"absoluteDirname", absDirname, "/a/b/c", "", "/a/b"},
        {"absoluteDirname", absDirname, "/a", "", "/"},
        {"absoluteDirname", absDirname, "/", "", "/"},
        {"absoluteDirname", absDirname, "//a", "", "/"},
        {"absoluteDirname", absDirname, "a", "", ""},
        {"absoluteDirname", absDirname, "", "", ""},
        {"basename", basename, "/a/b/c", "", "c"},
        {"basename", basename, "/a/b/", "", ""},
        {"basename", basename, "c", "", "c"},
        {"basename", basename, "a/b\\c", "", "c"},
        {"suffix", suffix, "a/b.cfg", "", ".cfg"},
        {"suffix", suffix, "a.tar.gz", "", ".gz"},
        {"suffix", suffix, "a.b/c", "", ""},
        {"suffix", suffix, ".profile", "", ".profile"},
        {"suffix", suffix, "dir/.profile", "", ".profile"},
        {"suffix", suffix, "name.", "", "."},
        {"suffix", suffix, "a/.", "", "."},
        {"suffix", suffix, "a..b", "", ".b"},
        {"suffix", suffix, "..", "", ""},
        {"suffix", suffix, "a/..", "", ""},
        {"suffix", suffix, "", "", ""},
        {"suffix", suffix, "a.b\\c", "", ""},
        {"suffix", suffix, "a\\..", "", ""},
        {"suffix", suffix, "dir\\.profile", "", ".profile"},
        {"combinePath", combine, "x///", "y", "x/y"},
        {"combinePath", combine, "x", "//y", "x//y"},
        {"combinePath", combine, "/", "y", "/y"},
        {"combinePath", combine, "", "y", "y"},
        {"combinePath", combine, "x", "", "x"},
        {"combinePath", combine, "\\", "y", "/y"},
        {"combinePath", combine, "x\\/", "\\y", "x/y"},
        {"removeTrailingSlash", trailing, "///", "", ""},
        {"removeTrailingSlash", trailing, "", "", ""},
        {"removeTrailingSlash", trailing, "a/\\/", "", "a"},
        {"replaceSuffix", replaceSuffix, "a/b.cfg", ".x", "a/b.x"},
        {"replaceSuffix", replaceSuffix, "a/b", ".cfg", "a/b.cfg"},
        {"replaceSuffix", replaceSuffix, "a.b\\c", ".cfg", "a.b\\c.cfg"},
        {"normalizePath", normalize, "\\a\\\\b/c\\", "", "/a//b/c/"},
        {"stripExeSuffix", stripExe, "bin/tool.exe", "", "bin/tool.exe"},
        {"mkpath", build, "/root", "Contents/app", "/root/Contents/app"},
        {"mkpath", build, "", "Contents/app", "Contents/app"},
        {"mkpath", build, "/", "Contents/app", "/Contents/app"},
        {"mkpath", build, "/root\\", "/Contents", "/root/Contents"},
    };
    for (const Case& c : cases) {
        // Names the call in a failure message, since all rows share the same check.
        SCOPED_TRACE(std::string(c.function) + "(\"" + c.a + "\", \"" + c.b + "\")");
        EXPECT_EQ(c.fn(c.a, c.b), c.expected);
    }
    EXPECT_EQ(FileUtils::pathSeparator, ':');
    EXPECT_TRUE(FileUtils::isDirSeparator('/'));
    // A backslash counts as a separator on this platform too, which the mixed paths in the table
    // rely on.
    EXPECT_TRUE(FileUtils::isDirSeparator('\\'));
    EXPECT_FALSE(FileUtils::isDirSeparator(':'));
}

// Runs the test inside a directory of its own and returns to the old one afterwards.
class FileUtilsCwdTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to be read before the change of directory, or there would be no way back.
        oldCwd = testsupport::currentDir();
        ASSERT_EQ(::chdir(tmp.path().c_str()), 0);
        // Asked from the system and not taken from tmp, because the system reports the path with
        // links resolved and the temporary directory may be reached through one.
        cwd = testsupport::currentDir();
    }
    // Runs before the members are destroyed, so the process has left the directory by the time tmp
    // goes away.
    void TearDown() override { EXPECT_EQ(::chdir(oldCwd.c_str()), 0); }

    testsupport::TempDir tmp;
    std::string oldCwd;
    std::string cwd;
};

TEST_F(FileUtilsCwdTest, ToAbsolutePathJoinsOnlyRelativePaths) {
    // A relative path is appended as it stands, with its . and .. parts kept. An empty one gives
    // the current directory without a slash, and a leading backslash already makes a path
    // absolute.
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {"../x", cwd + "/../x"},    {"./a/../b", cwd + "/./a/../b"},
        {"x/", cwd + "/x/"},        {"", cwd},
        {"/abs/../x", "/abs/../x"}, {"\\x\\y", "\\x\\y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileUtils::toAbsolutePath(c.path), c.expected);
    }
}

TEST_F(FileUtilsCwdTest, ToAbsolutePathFailsWhenTheCurrentDirectoryIsTooLong) {
    // Longer than the 1024 bytes getcwd is given.
    const std::string component(200, 'd');
    // Six levels of 200 characters and a slash come to 1206 bytes. Going down one level at a time
    // keeps each name passed to the system short.
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(::mkdir(component.c_str(), 0700), 0);
        ASSERT_EQ(::chdir(component.c_str()), 0);
    }
    try {
        FileUtils::toAbsolutePath("x");
        FAIL() << "no error";
    } catch (const VxErrorBase& e) {
        // ERANGE is the error getcwd sets when the path does not fit its buffer.
        EXPECT_EQ(std::string(e.rawMessage()),
                  std::string("getcwd() failed. Error: ") + std::strerror(ERANGE));
    }
    ASSERT_EQ(::chdir(tmp.path().c_str()), 0);
}

TEST(FileUtilsTest, BuiltPathOutlivesTheBuilder) {
    // Longer than any small-string buffer, so the text lives on the heap.
    const std::string root = "/" + std::string(100, 'r');
    // The builder is a temporary that ends with the statement; the path bound here must not.
    const std::string& built = FileUtils::mkpath() << root << "Contents/app";
    // Binding a reference extends the life of a string returned by value, but not of one inside
    // the builder. If the conversion returned a reference to its own text, this would read freed
    // memory.
    EXPECT_EQ(root + "/Contents/app", built);
}

TEST(FileUtilsTest, IsFileExistsFollowsLinks) {
    testsupport::TempDir tmp;
    testsupport::writeFile(tmp / "file", "x");
    testsupport::makeDirs(tmp / "dir");
    testsupport::makeSymlink(tmp / "file", tmp / "toFile");
    // The link itself exists but its target does not, and the check reports on the target.
    testsupport::makeSymlink(tmp / "missing", tmp / "dangling");
    // A directory counts as existing just like a file, and an empty path does not exist.
    const struct {
        std::string path;
        bool exists;
    } cases[] = {
        {tmp / "file", true},      {tmp / "dir", true},      {tmp / "toFile", true},
        {tmp / "dangling", false}, {tmp / "missing", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileUtils::isFileExists(c.path), c.exists);
    }
}

}  // namespace
