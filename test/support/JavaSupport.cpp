// Test support for runs on the real Java runtimes of the machine.
#include "JavaSupport.h"

#include "RuntimeLayout.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

namespace testsupport {

// Runtimes are found through a tab-separated list, and tests take as parameters the homes that
// hold the files they need. The list also gives a home's feature release, while other properties
// come from the home's own release file. Each query reads its file again. What a started program
// printed is parsed once, at construction, and then only looked up.
const char* const kJdkList = VX_JDK_LIST;
const int kJavaMin = VX_JAVA_MIN;
const char* const kLauncherLibrary = kRuntimeLauncherLibraryInHome;
const char* const kNoJavaHome = "none";
const char* const kAppStderr = "test-app: running\n";

std::vector<std::string> javaHomes(const std::vector<std::string>& required) {
    std::set<std::string> homes;
    // The set drops duplicates and sorts the homes, so the parameters do not depend on the order
    // of the list.
    for (const std::string& line : splitLines(readFile(kJdkList))) {
        // <feature> TAB <tools> TAB <home>, each home a real path, once.
        const size_t tab = line.find('\t', line.find('\t') + 1);
        // In a line without tabs the inner search gives npos, and npos + 1 wraps to 0; the outer
        // search then finds nothing either, so the line is skipped.
        if (line.empty() || line[0] == '#' || tab == std::string::npos) {
            continue;
        }
        const std::string home = line.substr(tab + 1);
        if (std::all_of(required.begin(), required.end(),
                        [&](const std::string& file) { return fileExists(home + "/" + file); })) {
            homes.insert(home);
        }
    }
    std::vector<std::string> result(homes.begin(), homes.end());
    if (result.empty()) {
        result.push_back(kNoJavaHome);
    }
    return result;
}

std::string javaHomeName(const ::testing::TestParamInfo<std::string>& info) {
    std::string dir = info.param;
    const std::string inDir = kJavaHomeInDir;
    // With "/Contents/Home" as the suffix, "/x/jdk-21.jdk/Contents/Home" ends up as "jdk_21_jdk";
    // an empty suffix cuts nothing.
    if (dir.size() > inDir.size() &&
        dir.compare(dir.size() - inDir.size(), inDir.size(), inDir) == 0) {
        dir.resize(dir.size() - inDir.size());
    }
    std::string name = dir.substr(dir.rfind('/') + 1);
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

std::string releaseValue(const std::string& home, const std::string& key) {
    for (const std::string& line : splitLines(readFile(home + "/release"))) {
        // The '=' must follow the key directly, so JAVA_VERSION does not match a JAVA_VERSION_DATE
        // line.
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
            line[key.size()] == '=') {
            std::string value = line.substr(key.size() + 1);
            // A lone quote is both front and back; the size check keeps it as it is.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return value;
        }
    }
    return std::string();
}

int javaFeatureVersion(const std::string& home) {
    // <feature> TAB <tools> TAB <home>: the build read the feature from the home's release file.
    for (const std::string& line : splitLines(readFile(kJdkList))) {
        const size_t tab = line.find('\t', line.find('\t') + 1);
        if (!line.empty() && line[0] != '#' && tab != std::string::npos && line.substr(tab + 1) == home) {
            // atoi stops at the first tab, so the whole line can be passed.
            return std::atoi(line.c_str());
        }
    }
    return 0;
}

ProcessOptions quietJavaProcess(int timeoutSeconds) {
    ProcessOptions opts;
    opts.unsetEnv = inheritedVariables();
    // The leak check at exit stops the JVM's threads, which it does not survive; the launcher's
    // own leaks are checked by the stand-in runs.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Options already set are kept, and ours goes last because the later setting wins.
    opts.setEnv.push_back(
        {"ASAN_OPTIONS", std::string(asan ? asan : "") + (asan ? ":" : "") + "detect_leaks=0"});
    opts.timeoutSeconds = timeoutSeconds;
    return opts;
}

JavaOutput::JavaOutput(const std::string& out) {
    for (const std::string& l : splitLines(out)) {
        // Only the first '=' splits: "arg=a=b" gives the value "a=b".
        const size_t eq = l.find('=');
        if (eq != std::string::npos) {
            values[l.substr(0, eq)].push_back(l.substr(eq + 1));
        }
    }
}

std::vector<std::string> JavaOutput::args() const {
    const auto it = values.find("arg");
    return it == values.end() ? std::vector<std::string>() : it->second;
}

std::string JavaOutput::value(const std::string& key) const {
    const auto it = values.find(key);
    // A key enters the map only along with a value, so back() has an element.
    return it == values.end() ? std::string() : it->second.back();
}

}  // namespace testsupport
