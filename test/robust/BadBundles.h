// Bundles broken in one way each, and the one line the launcher ends with in each: the rows
// that the bad input tests and the memcheck tests share.
#ifndef BADBUNDLES_H
#define BADBUNDLES_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"

namespace robust {

struct BadBundle {
    const char* name;
    // The directory the bundle is made in, below a directory of the case's own; empty: that one.
    std::string parent;
    // Breaks a stand-in bundle whose configuration launches; null: it stays as it is.
    std::function<void(const testsupport::Bundle&)> breakBundle;
    std::vector<std::pair<std::string, std::string> > env;
    // The launcher's one line on standard error, or only its start where the system's text
    // follows.
    std::function<std::string(const testsupport::Bundle&)> line;
    bool prefixOnly;
    // Whether the runtime's JLI_Launch was called before the launch failed.
    bool callsRuntime;
};

const std::vector<BadBundle>& badBundles();

// A shared library without JLI_Launch, built beside the tests.
std::string noJliLibraryPath();

}  // namespace robust

#endif  // BADBUNDLES_H
