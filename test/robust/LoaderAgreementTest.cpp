// The configuration loader reading a file agrees with it reading a stream of the same bytes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "CfgFile.h"
#include "ErrorHandling.h"
#include "LoadOutcome.h"
#include "TestSupport.h"

using namespace testsupport;

namespace {

// Loads byte sequences picked around 8 KiB edges, very long lines, absent final line feeds, NUL
// bytes and broken headers, once from a file and once from a string stream. The two outcomes are
// compared with each other and not with a fixed expectation, so the test does not say which result
// is right. Models are compared only through the sections in this table, so a new section has to
// be added here to be covered.
const CfgFile::Id<CfgFile::SectionNameTag>* const kSections[] = {
    &SectionName::Application, &SectionName::JavaOptions, &SectionName::AppCDSJavaOptions,
    &SectionName::AppCDSGenerateCacheJavaOptions, &SectionName::ArgOptions};

// `count` property lines of `width` bytes each in [JavaOptions].
std::string optionLines(int count, std::size_t width) {
    std::string out = "[JavaOptions]\n";
    for (int i = 0; i < count; ++i) {
        std::string line = "java-options=-D" + std::to_string(i) + "=";
        line.resize(width - 1, 'v');
        out += line + "\n";
    }
    return out;
}

TEST(LoaderAgreement, FileAndStreamGiveTheSameModelOrError) {
    const std::string header = "[ArgOptions]\n";
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The header is 13 bytes and "arguments=" 10, so 8168 x's put the line feed at offset 8191,
    // the last byte of the first 8 KiB; one x less puts the next line's first byte there. Lines of
    // 37 bytes never end on a multiple of 8192 here. The NUL case passes a length because a plain
    // literal would end at the NUL.
    const Case cases[] = {
        {"empty", ""},
        {"one line feed", "\n"},
        {"no final line feed", "[Application]\napp.mainclass=a.Main"},
        {"lines that cross every 8 KiB boundary", optionLines(2000, 37)},
        {"a line feed right at 8 KiB",
         header + "arguments=" + std::string(8192 - header.size() - 11, 'x') + "\narguments=y\n"},
        {"a line ending right before 8 KiB",
         header + "arguments=" + std::string(8192 - header.size() - 12, 'x') + "\narguments=y\n"},
        {"a 100 KiB line", header + "arguments=" + std::string(100 * 1024, 'z') + "\n"},
        {"a 100 KiB line without a line feed",
         header + "arguments=" + std::string(100 * 1024, 'z')},
        {"carriage returns and NUL bytes across chunks",
         optionLines(300, 29) + std::string("[ArgOptions]\r\narguments=a\0b\r\n", 28)},
        {"a header without ']' far beyond the first chunk",
         optionLines(1000, 50) + "[Application\n"},
        {"a header without ']' as the very last bytes", optionLines(400, 41) + "["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "A.cfg";
        writeFile(path, c.bytes);
        const Loaded fromFile = loadWith([&] { return CfgFile::load(path); });
        std::istringstream stream(c.bytes);
        // Both loads get the same path, so an error text that quotes it cannot differ for that
        // reason.
        const Loaded fromStream = loadWith([&] { return CfgFile::load(stream, path); });
        EXPECT_EQ(fromStream.failed, fromFile.failed);
        EXPECT_EQ(fromStream.error, fromFile.error);
        for (const auto* section : kSections) {
            SCOPED_TRACE(section->name());
            EXPECT_TRUE(fromStream.cfg.getProperties(*section) ==
                        fromFile.cfg.getProperties(*section));
        }
    }
}

}  // namespace
