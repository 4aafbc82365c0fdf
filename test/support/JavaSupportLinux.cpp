// Where Linux keeps its Java runtimes, and their launcher library.
#include "JavaSupport.h"

namespace testsupport {

const char* const kJvmDir = "/usr/lib/jvm";
const char* const kJavaHomeInDir = "";
const char* const kRuntimeLauncherLibrary = "lib/libjli.so";

}  // namespace testsupport
