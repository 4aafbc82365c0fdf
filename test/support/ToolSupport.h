// Test support for the bundle tool: the one way its tests run it, and the small Mach-O files
// they give it, written at build time by the tests' one writer of such files (Binaries.java).
#ifndef TOOLSUPPORT_H
#define TOOLSUPPORT_H

#include <string>
#include <utility>
#include <vector>

#include "ChildControl.h"
#include "TestSupport.h"

namespace testsupport {

// The tool's front end in the build tree; empty when the build made no tool (no javac).
std::string toolPath();

// One run of the tool. Whatever is not given here is the same for every run, so that nothing
// of the machine's or the developer's environment reaches it: inheritedVariables() unset,
// JAVA_HOME the JDK the build compiled the tool with (the tool's own runtime, and its JDK when
// no --jdk is given), PATH the system's /usr/bin:/bin after `standins`, XDG_CACHE_HOME an empty
// directory of the run's own (removed after it), so that every run links its runtime.
struct ToolRun {
    std::vector<std::string> args;
    // The front end to run; empty: toolPath(). An installed tool's, for instance.
    std::string frontEnd;
    // A directory of stand-in commands (codesign, xcrun) put first on PATH; empty: none.
    std::string standins;
    std::string tmpDir;  // TMPDIR of the run; empty: inherited
    std::string cwd;     // empty: the test's own
    // A command that runs the front end with its arguments (a shell, a wrapper); empty: none.
    std::string via;
    // Variables set after the ones above, JAVA_HOME among them.
    std::vector<std::pair<std::string, std::string> > env;
    int timeoutSeconds = 280;
    // Whether the time that ends a progress line, " (4.3 s)", stays in the output; by default it
    // is taken out, so that a test compares the lines themselves.
    bool phaseTimes = false;
};

// The output with the time taken out of the end of each line that has one, " (4.3 s)".
std::string withoutPhaseTimes(const std::string& out);

ProcessResult runTool(const ToolRun& run);
// The same with the child controlled, for tests that act while the tool runs.
ProcessResult runTool(const ToolRun& run, const ChildControl& control);

// A file the tests' Mach-O writer made: "arm64-executable", "arm64-dylib" (both for macOS 11.0),
// "universal-executable" (an x86_64 slice and arm64-executable); empty without javac.
std::string machOFile(const std::string& name);

}  // namespace testsupport

#endif  // TOOLSUPPORT_H
