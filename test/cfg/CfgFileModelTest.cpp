// The configuration model: lookups, the override of one property, macro expansion, readers.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationPeak.h"
#include "CfgFile.h"
#include "CfgModel.h"
#include "ErrorHandling.h"
#include "ReferenceExpansion.h"

using cfgtest::AllocationPeak;
using cfgtest::Model;
using cfgtest::modelOf;
using testsupport::referenceExpansion;
using testsupport::repeated;

namespace {

// Checks a CfgFile once its text is parsed: section lookups, the override of one property, macro
// expansion and the helpers that turn a value list into one string. Models come from loadText or
// withClasspath, are changed or expanded, and are then compared as plain maps through modelOf or
// as the one classpath value. Expansion works in passes: a pass replaces the macros in the order
// of the map's keys, and passes repeat until the text stops changing. A value that would go on
// changing must end in an error instead.
typedef std::map<std::string, std::string> Macros;
typedef std::vector<std::string> Values;

CfgFile loadText(const std::string& text) {
    return CfgFile::parse(text, "test.cfg");
}

// A model whose Application section holds `value` as "app.classpath".
CfgFile withClasspath(const std::string& value) {
    // setPropertyValue gives a reference to the temporary, which dies with this statement;
    // returning by value copies the model out in time.
    return CfgFile().setPropertyValue(SectionName::Application, PropertyName::classpath, {value});
}

// Expands one value and reads it back. The expanded model is a named local because getProperties
// hands out a reference into it, and the result of find is used without a check, so expansion has
// to keep the property.
std::string expandedClasspath(const std::string& value, const Macros& macros) {
    const CfgFile expanded = withClasspath(value).expandMacros(macros);
    return CfgFile::asString(
        *expanded.getProperties(SectionName::Application).find(PropertyName::classpath));
}

TEST(CfgFileModel, AbsentSectionGivesTheSameEmptyMap) {
    const CfgFile cfg = loadText("[Application]\napp.mainjar=x.jar\n");
    const CfgFile::SectionProperties& first = cfg.getProperties(SectionName::AppCDSJavaOptions);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(&first, &cfg.getProperties(SectionName::AppCDSJavaOptions));
    EXPECT_EQ(&first, &cfg.getProperties(SectionName::ArgOptions));
    // Names compare by their text, not by their address.
    const std::string name = "Application";
    EXPECT_EQ(1u, cfg.getProperties(CfgFile::Id<CfgFile::SectionNameTag>(name.c_str())).size());
}

TEST(CfgFileModel, SetPropertyValueReplacesTheWholeList) {
    // Three values are loaded and two are set, so an append or a leftover third value would show.
    // The neighbouring java-options and the other section must come through unchanged.
    CfgFile cfg = loadText(
        "[ArgOptions]\narguments=1\narguments=2\narguments=3\njava-options=j\n"
        "[Application]\napp.mainjar=x.jar\n");
    CfgFile& self =
        cfg.setPropertyValue(SectionName::ArgOptions, PropertyName::arguments, {"a", "b"});
    EXPECT_EQ(&cfg, &self);
    const Model expected = {{"ArgOptions", {{"arguments", {"a", "b"}}, {"java-options", {"j"}}}},
                            {"Application", {{"app.mainjar", {"x.jar"}}}}};
    EXPECT_EQ(expected, modelOf(cfg));
}

TEST(CfgFileModel, SetPropertyValueCreatesAMissingSection) {
    CfgFile cfg = loadText("[Application]\napp.mainjar=x.jar\n");
    cfg.setPropertyValue(SectionName::ArgOptions, PropertyName::arguments, {"a", "b"});
    const Model expected = {{"ArgOptions", {{"arguments", {"a", "b"}}}},
                            {"Application", {{"app.mainjar", {"x.jar"}}}}};
    EXPECT_EQ(expected, modelOf(cfg));
}

struct ExpandCase {
    const char* name;
    Macros macros;
    std::string value;
    std::string expected;
};

TEST(CfgFileExpandMacros, Values) {
    const Macros launcher = {{"$APPDIR", "/A/Contents/app"},
                             {"$BINDIR", "/A/Contents/MacOS"},
                             {"$ROOTDIR", "/Apps/A.app"}};
    // Two cases turn on key order. For "$B:$A" the first pass handles "$A" before "$B" and leaves
    // "$A/b:/a"; the second gives "/a/b:/a". "$APP$X" becomes "$$X" and then "$APP" within the
    // first pass, and the second pass reduces that to "$".
    const ExpandCase cases[] = {
        {"no macro", launcher, "lib/a.jar", "lib/a.jar"},
        {"empty value", launcher, "", ""},
        {"inside a longer word", launcher, "$APPDIRX", "/A/Contents/appX"},
        {"every occurrence", launcher, "$ROOTDIR$ROOTDIR/Contents/runtime",
         "/Apps/A.app/Apps/A.app/Contents/runtime"},
        {"all three", launcher, "$APPDIR:$BINDIR:$ROOTDIR",
         "/A/Contents/app:/A/Contents/MacOS:/Apps/A.app"},
        {"unknown name stays", launcher, "$HOME/x:$APPDIR", "$HOME/x:/A/Contents/app"},
        {"case matters", launcher, "$appdir", "$appdir"},
        {"replacement names a later macro",
         {{"$APPDIR", "$BINDIR/app"}, {"$BINDIR", "/B"}},
         "$APPDIR",
         "/B/app"},
        {"replacement names an earlier macro", {{"$A", "/a"}, {"$B", "$A/b"}}, "$B:$A", "/a/b:/a"},
        {"a name formed across a boundary is expanded in the next pass",
         {{"$APP", "$"}, {"$X", "APP"}},
         "$APP$X",
         "$"},
        {"empty macro name does nothing", {{"", "x"}}, "abc", "abc"},
        {"empty replacement", {{"$APPDIR", ""}}, "$APPDIR/lib", "/lib"},
        {"empty map", {}, "$APPDIR", "$APPDIR"},
    };
    for (const ExpandCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, expandedClasspath(c.value, c.macros));
    }
}

TEST(CfgFileExpandMacros, LongChainNeedingAPassPerMacroSettles) {
    // "$M099" -> "$M098/" -> ... -> "$M000" -> "end": each link is named earlier, so
    // every pass resolves only one.
    Macros macros;
    macros["$M000"] = "end";
    // Zero-padded digits keep the keys in numeric order and stop one name from being the start of
    // another, as "$M1" would be of "$M10".
    for (int i = 1; i < 100; ++i) {
        char name[8];
        char previous[8];
        std::snprintf(name, sizeof name, "$M%03d", i);
        std::snprintf(previous, sizeof previous, "$M%03d", i - 1);
        macros[name] = std::string(previous) + "/";
    }
    EXPECT_EQ("end" + std::string(99, '/'), expandedClasspath("$M099", macros));
}

TEST(CfgFileExpandMacros, ValuesThatSettleLongOrLate) {
    {
        SCOPED_TRACE("a megabyte of names settles in one pass at 35 MB");
        const std::string appDir = "/" + std::string(200, 'p') + "/A.app/Contents/app";
        // "$APPDIR" has 7 characters, so this gives 1048576 / 7 = 149796 names.
        const std::size_t names = (std::size_t(1) << 20) / 7;
        const std::string expanded =
            expandedClasspath(repeated("$APPDIR", names), {{"$APPDIR", appDir}});
        EXPECT_EQ(appDir.size() * names, expanded.size());
        // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would print both huge strings.
        EXPECT_TRUE(expanded == repeated(appDir, names));
    }
    for (const std::size_t repetitions : {100, 1000}) {
        SCOPED_TRACE("a root ending in '$' completes one name per pass, repetitions: " +
                     std::to_string(repetitions));
        const std::string root = "/Apps/A$";
        const Macros macros = {{"$APPDIR", root + "/Contents/app"},
                               {"$BINDIR", root + "/Contents/MacOS"},
                               {"$ROOTDIR", root}};
        // Each replacement ends in '$', which joins the next bare "ROOTDIR" into a new name:
        // "$ROOTDIRROOTDIR" becomes "/Apps/A$ROOTDIR" and then "/Apps/A/Apps/A$". The new name
        // waits for the next pass, so the number of passes grows with the input.
        const std::string value = "$ROOTDIR" + repeated("ROOTDIR", repetitions);
        const std::string expected = referenceExpansion(value, macros);
        // Holds the reference expansion against a result worked out by hand, so that the next
        // check does not rest on the reference alone.
        EXPECT_EQ(repeated("/Apps/A", repetitions) + root, expected);
        EXPECT_EQ(expected, expandedClasspath(value, macros));
    }
    {
        SCOPED_TRACE("a chain back to '$' eats one letter per round of four passes");
        // "$BB" goes to "$A02B", "$A01B", "$A00B" and then "$B", one letter shorter. The text gets
        // longer before it gets shorter, so growth alone is no sign that a value will not settle.
        const Macros macros = {{"$A00", "$"}, {"$A01", "$A00"}, {"$A02", "$A01"}, {"$B", "$A02"}};
        EXPECT_EQ("$", expandedClasspath("$B" + std::string(1000, 'B'), macros));
    }
}

TEST(CfgFileExpandMacros, CopiesTheModelAndLeavesTheOriginal) {
    const CfgFile cfg = loadText(
        "[Application]\napp.classpath=$APPDIR/a.jar\napp.classpath=\napp.classpath=b.jar\n"
        "[JavaOptions]\njava-options=-Dhome=$ROOTDIR\n[ArgOptions]\narguments=$HOME\n");
    // Snapshot from before any expansion; the last check compares it with the same object to show
    // that expandMacros works on a copy.
    const Model loaded = modelOf(cfg);

    EXPECT_EQ(loaded, modelOf(cfg.expandMacros(Macros())));

    const Model expected = {
        {"Application", {{"app.classpath", {"/A/Contents/app/a.jar", "", "b.jar"}}}},
        {"JavaOptions", {{"java-options", {"-Dhome=/A"}}}},
        {"ArgOptions", {{"arguments", {"$HOME"}}}}};
    EXPECT_EQ(expected,
              modelOf(cfg.expandMacros({{"$APPDIR", "/A/Contents/app"}, {"$ROOTDIR", "/A"}})));
    EXPECT_EQ(loaded, modelOf(cfg));
}

struct GrowCase {
    const char* name;
    Macros macros;
    std::string value;
};

TEST(CfgFileExpandMacros, ValueThatNeverSettlesEndsWithAnError) {
    // Not every case grows. With "$D" the passes end in "x$D", "$D", "x$D" and so on, so a limit
    // on length would never be reached. "$Ax" becomes "x$Axx", then "xx$Ax", then "x$Axx" again,
    // all 5 characters long, so watching for a change of length would not tell this cycle from a
    // settled value.
    const GrowCase cases[] = {
        {"installed under a directory named like a macro: grows on every pass",
         {{"$APPDIR", "/Users/me/$APPDIR/A.app/Contents/app"}},
         "$APPDIR/lib"},
        {"the name twice: doubles on every pass",
         {{"$ROOTDIR", "/x/$ROOTDIR/$ROOTDIR/A.app"}},
         "$ROOTDIR/Contents/runtime"},
        {"through another macro", {{"$A", "$B/a"}, {"$B", "/b/$A"}}, "$A"},
        {"a cycle of two values of different lengths", {{"$D", "x$D"}, {"xx", ""}}, "$D"},
        {"a cycle of two values of the same length", {{"$A", "x$Ax"}, {"xxx", "x"}}, "$Ax"},
        {"a cycle that starts after thousands of passes",
         {{"$A00", "$"},
          {"$A01", "$A00"},
          {"$A02", "$A01"},
          {"$B", "$A02"},
          {"$D", "x$D"},
          {"xx", ""}},
         "$B" + std::string(1000, 'B') + "$D"},
        {"a long value that grows by one byte per pass",
         {{"$A", "x$A"}},
         std::string(std::size_t(1) << 20, '-') + "$A"},
    };
    for (const GrowCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            withClasspath(c.value).expandMacros(c.macros);
            ADD_FAILURE() << "no error";
        } catch (const VxErrorBase& e) {
            // The message quotes the value as configured, not as far as it was expanded.
            const std::string message = "Macro expansion of \"" + c.value +
                                        "\" value of \"app.classpath\" property in [Application] "
                                        "section does not settle";
            EXPECT_EQ(message, e.rawMessage());
            // The cast goes to the exception's other base, whose what() puts file, line and
            // function before the message. rfind from position 0 can match only at the start, so
            // it tests a prefix.
            const std::string what = dynamic_cast<const std::runtime_error&>(e).what();
            EXPECT_EQ(0u, what.rfind("CfgFile.cpp(", 0)) << what;
            EXPECT_NE(std::string::npos, what.find(") at expandMacros(): " + message)) << what;
        }
    }
}

TEST(CfgFileExpandMacros, ValueThatMultipliesInOnePassStopsBeforeItIsBuilt) {
    // A million names, each replaced by 4 KiB: 4 GiB, more than any value may grow to.
    const std::string value = repeated("$A:", std::size_t(1) << 20);
    const Macros macros = {{"$A", std::string(4096, 'x') + "$A"}};
    const CfgFile cfg = withClasspath(value);
    const AllocationPeak memory;
    EXPECT_THROW(cfg.expandMacros(macros), VxError<std::runtime_error>);
    // The copies of the model and of the value, and the message that quotes it: a few times
    // the 3 MiB value, never the grown one.
    EXPECT_LT(memory.peak(), 16 * value.size());
}

TEST(CfgFileReaders, AsStringAndAsPathList) {
    struct Case {
        Values values;
        std::string asString;
        std::string asPathList;
    };
    // asString takes the last value, even an empty one, while asPathList joins them all with ':'.
    // An empty value still counts: {"x", ""} gives "" and "x:".
    const Case cases[] = {
        {{"a"}, "a", "a"},   {{"a", "b"}, "b", "a:b"}, {{"a", "b", "c"}, "c", "a:b:c"},
        {{""}, "", ""},      {{"", "x"}, "x", ":x"},   {{"x", ""}, "", "x:"},
        {{"", ""}, "", ":"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.values));
        const CfgFile::SectionProperties::value_type property(PropertyName::classpath, c.values);
        EXPECT_EQ(c.asString, CfgFile::asString(property));
        EXPECT_EQ(c.asPathList, CfgFile::asPathList(property));
    }
    const CfgFile::SectionProperties::value_type none(PropertyName::classpath, Values());
    EXPECT_EQ("", CfgFile::asPathList(none));
}

TEST(CfgFileReaders, Join) {
    // An empty item keeps its separators, hence the two in a row after "b".
    EXPECT_EQ("a;b;;c", join({"a", "b", "", "c"}, ';'));
    EXPECT_EQ("a", join({"a"}, ','));
    EXPECT_EQ("", join({}, ','));
}

}  // namespace
