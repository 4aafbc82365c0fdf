// The one way the tests run the bundle tool, and the Mach-O files the build wrote for them.
#include "ToolSupport.h"

#include <regex>

#include "JavaSupport.h"

namespace testsupport {

std::string toolPath() {
    return VX_TOOL_PATH;
}

// `cache` is the run's own cache of runtimes: no run finds what another one linked.
static ProcessOptions toolOptions(const ToolRun& run, const TempDir& cache) {
    ProcessOptions opts = quietJavaProcess(run.timeoutSeconds);
    opts.cwd = run.cwd;
    opts.setEnv.push_back({"JAVA_HOME", VX_BUILD_JAVA_HOME});
    opts.setEnv.push_back({"XDG_CACHE_HOME", cache.path()});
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

std::string withoutPhaseTimes(const std::string& out) {
    static const std::regex time(" \\([0-9]+\\.[0-9] s\\)$");
    std::string result;
    for (const std::string& line : splitLines(out)) {
        result += std::regex_replace(line, time, "") + "\n";
    }
    return result;
}

static ProcessResult untimed(ProcessResult r, const ToolRun& run) {
    if (!run.phaseTimes) {
        r.out = withoutPhaseTimes(r.out);
    }
    return r;
}

ProcessResult runTool(const ToolRun& run) {
    const TempDir cache;
    return untimed(runProcess(started(run), startedArgs(run), toolOptions(run, cache)), run);
}

ProcessResult runTool(const ToolRun& run, const ChildControl& control) {
    const TempDir cache;
    return untimed(runControlledProcess(started(run), startedArgs(run), toolOptions(run, cache),
                                        std::string(), control),
                   run);
}

std::string machOFile(const std::string& name) {
    const std::string dir = VX_MACHO_DIR;
    return dir.empty() ? std::string() : readFile(dir + "/" + name);
}

}  // namespace testsupport
