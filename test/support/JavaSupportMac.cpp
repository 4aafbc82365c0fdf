// How macOS installs its Java runtimes, each a bundle with its home inside, and their launcher
// library.
#include "JavaSupport.h"

namespace testsupport {

const char* const kJavaHomeInDir = "/Contents/Home";
const char* const kRuntimeLauncherLibrary = "lib/libjli.dylib";

}  // namespace testsupport
