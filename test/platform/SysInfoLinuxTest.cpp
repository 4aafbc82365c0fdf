// The executable path the launcher finds, seen from real processes started every way Linux
// allows: the path reported is the one execve was given, through the stand-in for the macOS call.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

using testsupport::makeDirs;
using testsupport::makeSymlink;

// A copy of the helper program in a fresh directory tree T: T/opt/tool.
class ProcessModulePathTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests compare the helper's output with `tool` as text and the launcher resolves
        // links, so this path must hold no symbolic link itself.
        root = tmp.path();
        tool = root + "/opt/tool";
        // The other two trees start empty. The cases put their links there, and `w` also serves as
        // the working directory that "../opt/tool" climbs out of.
        makeDirs(root + "/opt");
        makeDirs(root + "/w/bin");
        makeDirs(root + "/elsewhere");
        // A copy and not a link: a link would be resolved back to the built helper, and the output
        // would name that file instead of `tool`.
        testsupport::copyFile(VX_MODULE_PATH_HELPER, tool, true);
    }

    // What the helper prints when started as `exe` (relative to `cwd`), with its exit code.
    std::string run(const std::string& exe, const std::string& cwd = std::string(),
                    const std::vector<std::string>& args = {}, int expectedExit = 0) {
        testsupport::ProcessOptions options;
        options.cwd = cwd;
        const testsupport::ProcessResult r = testsupport::runProcess(exe, args, options);
        EXPECT_EQ(r.exitCode, expectedExit) << r.err;
        // The helper prints a lookup error on stdout and exits with 1, so stderr stays empty in
        // both expected outcomes. Text here means its usage message or a failed relink, which exit
        // with 2.
        EXPECT_EQ(r.err, "");
        std::string out = r.out;
        // Takes off just the one line feed that std::endl added; a path printed with a second one
        // would still fail the comparison. Calling back() on empty output would be undefined.
        if (!out.empty() && out.back() == '\n') {
            out.pop_back();
        }
        return out;
    }

    // gtest builds a new fixture object for each test, so links made by one test are not seen by
    // the next.
    testsupport::TempDir tmp;
    std::string root;
    std::string tool;
};

TEST_F(ProcessModulePathTest, EveryStartGivesThePhysicalPath) {
    std::string longContent;
    // "./" is added 750 times to reach 1500 bytes, and the tail brings the content to 1514: above
    // 1024, yet below the 4096 that Linux allows for a path. From w/bin the dots go nowhere, so
    // the link still leads to opt/tool.
    while (longContent.size() < 1500) {
        longContent += "./";
    }
    longContent += "../../opt/tool";
    const std::string w = root + "/w";
    const struct {
        const char* name;
        // Made in this order. A relative content counts from the link's own directory, not from
        // `cwd`: w/bin/tool holding "../../opt/tool" climbs from w/bin to the root of the tree.
        std::vector<std::pair<std::string, std::string> > links;  // (link, content)
        std::string exe;                                          // relative to cwd if relative
        std::string cwd;
    } cases[] = {
        {"directly", {}, tool, w},
        {"by a relative path", {}, "opt/tool", root},
        {"with a dot", {}, "./tool", root + "/opt"},
        {"climbing with ..", {}, "../opt/tool", w},
        {"with a dot and .. inside", {}, root + "/./w/../opt//tool", w},
        {"through an absolute link", {{w + "/bin/tool", tool}}, w + "/bin/tool", w},
        {"through a relative link, started relatively",
         {{w + "/bin/tool", "../../opt/tool"}},
         "bin/tool",
         w},
        {"through a chain of links",
         {{w + "/bin/tool", "../../opt/tool"},
          {root + "/current", "w/bin/tool"},
          {root + "/elsewhere/start", root + "/current"}},
         root + "/elsewhere/start",
         root + "/opt"},
        {"through a linked directory", {{w + "/linked", "../opt"}}, w + "/linked/tool", w},
        {"through a link whose name holds a backslash",
         {{w + "/bin/a\\b", "../../opt/tool"}},
         w + "/bin/a\\b",
         root},
        {"through a link content longer than 1024 bytes",
         {{w + "/bin/tool", longContent}},
         w + "/bin/tool",
         root},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& link : c.links) {
            // The pair is stored as link, then content, while makeSymlink takes the content first,
            // as symlink does.
            makeSymlink(link.second, link.first);
        }
        EXPECT_EQ(run(c.exe, c.cwd), tool);
        // Several cases use w/bin/tool, and symlink refuses a name that exists. The check above is
        // an EXPECT, so the links go away even when it fails.
        for (const auto& link : c.links) {
            ::unlink(link.first.c_str());
        }
    }
}

TEST_F(ProcessModulePathTest, FortyLinksInARowAreFollowedAndOneMoreIsALoop) {
    std::string previous = "opt/tool";
    for (int i = 1; i <= 40; ++i) {
        // l1 holds "opt/tool" and l2 holds "l1", up to l40 holding "l39". Starting l40 therefore
        // crosses exactly 40 links.
        const std::string link = "l" + std::to_string(i);
        makeSymlink(previous, root + "/" + link);
        previous = link;
    }
    EXPECT_EQ(run(root + "/l40"), tool);

    // execve itself refuses 41 links, so the helper adds the 41st once it runs.
    makeSymlink("opt/tool", root + "/l0");
    // The helper makes l1 point to l0, which points to the tool: l40 down to l0 are 41 links. No
    // link leads back, but the lookup gives up with ELOOP as it would for a real loop.
    EXPECT_EQ(run(root + "/l40", "", {"--relink", root + "/l1", "l0"}, 1),
              "realpath(" + root + "/l40) failed. Error: " + std::strerror(ELOOP));
}

TEST_F(ProcessModulePathTest, FailuresNameThePathAsStarted) {
    makeSymlink(tool, root + "/w/bin/a");
    const struct {
        const char* name;
        // Groups of three for the helper, carried out in order. In the loop case `b` comes to hold
        // "a" and then `a` is replaced by a link to "b". In the other, "../gone" counts from w/bin
        // and so means w/gone, which does not exist.
        std::vector<std::string> relinks;
        int error;
    } cases[] = {
        {"a loop", {"--relink", root + "/w/bin/b", "a", "--relink", root + "/w/bin/a", "b"}, ELOOP},
        {"a link to a missing file", {"--relink", root + "/w/bin/a", "../gone"}, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink((root + "/w/bin/a").c_str());
        // The helper of the previous case left `a` broken, and execve could not start through it.
        // It has to lead to the tool at the start and be broken only once the helper runs.
        makeSymlink(tool, root + "/w/bin/a");
        EXPECT_EQ(run(root + "/w/bin/a", "", c.relinks, 1),
                  "realpath(" + root + "/w/bin/a) failed. Error: " + std::strerror(c.error));
    }
}

}  // namespace
