// Bad input end to end that is bound to Linux: a start stopped at exec, Linux's limits on links
// and path lengths, the libraries its dynamic loader would look for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "BadInput.h"
#include "TestSupport.h"
#include "TestSupportLinux.h"

using namespace testsupport;
using robust::BadInput;
using robust::kAppPath;

namespace {

TEST_F(BadInput, LinkLoopAtTheExecutable) {
    const Bundle b = makeStandinBundle(tmp.path(), "App", "[Application]\napp.mainclass=a.Main\n");
    const std::string start = tmp / "start";
    makeSymlink(b.exe, start);
    // The kernel has resolved the link by now; the launcher finds a loop in its place.
    const ProcessResult r = runProcessStoppedAtExec(start, {}, runs.options(Launch()), [&] {
        unlink(start.c_str());
        makeSymlink("start", start);
    });
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(0, r.signal);
    EXPECT_EQ("", r.out);
    expectFailure(r, "realpath(" + start + ") failed. Error: Too many levels of symbolic links");
}

TEST_F(BadInput, LongChainOfLinksAtTheExecutable) {
    const Bundle b = makeStandinBundle(tmp.path(), "App", "[Application]\napp.mainclass=a.Main\n");
    // As many links in a row as Linux follows.
    std::string target = b.exe;
    for (int i = 0; i < 40; ++i) {
        const std::string link = tmp / ("link" + std::to_string(i));
        makeSymlink(target, link);
        target = link;
    }
    expectLaunch(run(target), {b.exe, kAppPath + b.exe, "a.Main"});
}

TEST_F(BadInput, BundlePathLongerThan1024Bytes) {
    std::string parent = tmp.path();
    while (parent.size() <= 1100) {
        parent += "/" + std::string(200, 'd');
    }
    const Bundle b = makeStandinBundle(parent, "App", "[Application]\napp.mainclass=a.Main\n");
    ASSERT_GT(b.exe.size(), 1024u);
    {
        SCOPED_TRACE("started by its absolute path");
        expectLaunch(run(b.exe), {b.exe, kAppPath + b.exe, "a.Main"});
    }
    {
        SCOPED_TRACE("started through a link whose content is longer than 1024 bytes");
        const std::string link = tmp / "short";
        makeSymlink(b.exe, link);
        expectLaunch(run(link), {b.exe, kAppPath + b.exe, "a.Main"});
    }
    {
        SCOPED_TRACE("started by a relative path from a directory longer than 1024 bytes");
        Launch launch;
        launch.cwd = parent;
        expectLaunch(run("App.app/Contents/MacOS/App", launch),
                     {b.exe, kAppPath + b.exe, "a.Main"});
    }
}

TEST_F(BadInput, LibrariesPlantedBesideTheLauncherAreNotLoaded) {
    const Bundle b = makeStandinBundle(tmp.path(), "App", "[Application]\napp.mainclass=a.Main\n");
    // Not libraries at all: the dynamic loader would end the start if it took one. The launcher
    // has no run path, so the C and C++ runtimes are found where the system keeps them.
    for (const char* name : {"libc.so.6", "libm.so.6", "libdl.so.2", "libpthread.so.0",
                             "librt.so.1", "libgcc_s.so.1", "libstdc++.so.6"}) {
        writeFile(b.root + "/Contents/MacOS/server/" + name, "planted\n");
        writeFile(b.root + "/Contents/MacOS/" + name, "planted\n");
    }
    expectLaunch(run(b.exe), {b.exe, kAppPath + b.exe, "a.Main"});
}

}  // namespace
