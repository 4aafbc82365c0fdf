// The fixture of the bad input tests: the launcher of a stand-in bundle started once per case,
// and what a launch or a failure must look like.
#ifndef BADINPUT_H
#define BADINPUT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace robust {

// The option that carries the launcher's path to the runtime.
inline const char* const kAppPath = "-Dvornalix.app-path=";

// Long texts are shortened in failure messages.
inline std::string shown(const std::string& s) {
    return s.size() <= 300 ? s : s.substr(0, 300) + "... (" + std::to_string(s.size()) + " bytes)";
}

inline std::string shown(const std::vector<std::string>& v) {
    std::string out = "{";
    for (const std::string& s : v) {
        out += " \"" + shown(s) + "\"";
    }
    return out + " }";
}

class BadInput : public ::testing::Test {
protected:
    testsupport::ProcessResult run(const std::string& exe,
                                   const testsupport::Launch& launch = testsupport::Launch()) {
        testsupport::ProcessResult r = runs.run(exe, launch);
        EXPECT_EQ("", shown(r.out));
        return r;
    }

    // Exit code 1 and exactly `line` on stderr.
    void expectFailure(const testsupport::ProcessResult& r, const std::string& line) {
        EXPECT_EQ(1, r.exitCode);
        EXPECT_EQ(shown(line + "\n"), shown(r.err));
        EXPECT_FALSE(testsupport::fileExists(runs.record())) << "the runtime was called";
    }

    // Exit code 1 and one line on stderr that starts with `prefix`.
    void expectFailureStartingWith(const testsupport::ProcessResult& r, const std::string& prefix) {
        EXPECT_EQ(1, r.exitCode);
        EXPECT_EQ(1u, testsupport::splitLines(r.err).size()) << shown(r.err);
        EXPECT_EQ(0u, r.err.rfind(prefix, 0)) << shown(r.err);
        EXPECT_EQ('\n', r.err.empty() ? '\0' : r.err.back());
    }

    // Exit code 0, nothing printed, one call of JLI_Launch with exactly `argv`.
    void expectLaunch(const testsupport::ProcessResult& r, const std::vector<std::string>& argv) {
        EXPECT_EQ(0, r.exitCode);
        EXPECT_EQ("", shown(r.err));
        const std::vector<testsupport::JliCall> calls = runs.calls();
        ASSERT_EQ(1u, calls.size());
        EXPECT_TRUE(calls[0].argv == argv)
            << "got " << shown(calls[0].argv) << "\nwant " << shown(argv);
        EXPECT_TRUE(calls[0].argvNullTerminated);
    }

    testsupport::TempDir tmp;
    testsupport::StandinRuns runs;
};

}  // namespace robust

#endif  // BADINPUT_H
