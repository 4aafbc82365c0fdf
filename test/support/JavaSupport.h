// Test support for runs on the real Java runtimes of the machine: finding them, their version,
// a quiet environment to start them in, and what the test programs print.
#ifndef JAVASUPPORT_H
#define JAVASUPPORT_H

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace testsupport {

// The build's list of the machine's JDKs (17 or later), written when it was configured.
extern const char* const kJdkList;
// The lowest Java the tool runs on, which the tests' Java programs are compiled for.
extern const int kJavaMin;
// Where a runtime's home lies in the directory the system installs it as: "" when it is that
// directory itself.
extern const char* const kJavaHomeInDir;
// A runtime's own launcher library, below its home.
extern const char* const kRuntimeLauncherLibrary;
// Where the launcher loads a runtime's launcher library, below the runtime's home.
extern const char* const kLauncherLibrary;
// The one parameter javaHomes() gives when no runtime fits, so that its tests skip, not vanish.
extern const char* const kNoJavaHome;

// Every Java home in kJdkList that has each of `required` (paths below the home); {kNoJavaHome}
// when there is none.
std::vector<std::string> javaHomes(const std::vector<std::string>& required);

// A test name for a Java home parameter: the name of the directory it is installed as, '_' for
// what is not alphanumeric.
std::string javaHomeName(const ::testing::TestParamInfo<std::string>& info);

// The value of KEY in a Java home's release file, quoted or not ("" when it has none): the
// first line of that key, as the bundle tool reads it.
std::string releaseValue(const std::string& home, const std::string& key);

// The feature release of a Java home of kJdkList, as the build read it from the home's release
// file ("25.0.3" gives 25); 0 for a home the list does not hold.
int javaFeatureVersion(const std::string& home);

// A process that starts a runtime: inheritedVariables() unset, and no leak check at exit in a
// sanitized build.
ProcessOptions quietJavaProcess(int timeoutSeconds);

// What the tests' Java program (test/java) prints on standard error: all that a start of it that
// works may print there.
extern const char* const kAppStderr;

// What a test program printed: its "key=value" lines, each key's values in order.
class JavaOutput {
public:
    explicit JavaOutput(const std::string& out);

    // The program's arguments: its "arg" lines.
    std::vector<std::string> args() const;
    // The last value printed for `key`; empty when there is none.
    std::string value(const std::string& key) const;

private:
    std::map<std::string, std::vector<std::string> > values;
};

}  // namespace testsupport

#endif  // JAVASUPPORT_H
