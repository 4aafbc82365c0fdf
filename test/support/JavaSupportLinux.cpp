// How Linux installs its Java runtimes, and their launcher library.
#include "JavaSupport.h"

namespace testsupport {

const char* const kJavaHomeInDir = "";
const char* const kRuntimeLauncherLibrary = "lib/libjli.so";

}  // namespace testsupport
