// The one way the tests run the bundle tool, and the Mach-O files the build wrote for them.
#include "ToolSupport.h"

#include "JavaSupport.h"

namespace testsupport {

std::string toolPath() {
    return VX_TOOL_PATH;
}

static ProcessOptions toolOptions(const ToolRun& run) {
    ProcessOptions opts = quietJavaProcess(run.timeoutSeconds);
    opts.cwd = run.cwd;
    opts.setEnv.push_back({"JAVA_HOME", VX_BUILD_JAVA_HOME});
    opts.setEnv.push_back(
        {"PATH", (run.standins.empty() ? std::string() : run.standins + ":") + "/usr/bin:/bin"});
    if (!run.tmpDir.empty()) {
        opts.setEnv.push_back({"TMPDIR", run.tmpDir});
    }
    opts.setEnv.insert(opts.setEnv.end(), run.env.begin(), run.env.end());
    return opts;
}

static std::string frontEnd(const ToolRun& run) {
    return run.frontEnd.empty() ? toolPath() : run.frontEnd;
}

// What is started: the front end, or the command that runs it.
static std::string started(const ToolRun& run) {
    return run.via.empty() ? frontEnd(run) : run.via;
}

static std::vector<std::string> startedArgs(const ToolRun& run) {
    std::vector<std::string> args = run.args;
    if (!run.via.empty()) {
        args.insert(args.begin(), frontEnd(run));
    }
    return args;
}

ProcessResult runTool(const ToolRun& run) {
    return runProcess(started(run), startedArgs(run), toolOptions(run));
}

ProcessResult runTool(const ToolRun& run, const ChildControl& control) {
    return runControlledProcess(started(run), startedArgs(run), toolOptions(run), std::string(),
                                control);
}

std::string machOFile(const std::string& name) {
    const std::string dir = VX_MACHO_DIR;
    return dir.empty() ? std::string() : readFile(dir + "/" + name);
}

}  // namespace testsupport
