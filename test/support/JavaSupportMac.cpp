// How macOS installs its Java runtimes, each a bundle with its home inside, and their launcher
// library, where a bundle's runtime keeps it too.
#include "JavaSupport.h"

#include "RuntimeLayout.h"

namespace testsupport {

const char* const kJavaHomeInDir = "/Contents/Home";
const char* const kRuntimeLauncherLibrary = kRuntimeLauncherLibraryInHome;

}  // namespace testsupport
