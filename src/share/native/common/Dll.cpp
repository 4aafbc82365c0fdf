// Dll objects and the DllFunction conversion error; the loader calls are in UnixDll.cpp.
#include "Dll.h"

#include "ErrorHandling.h"

Dll::Dll(const tstrings::any& path) : libPath(path.str()), handle(loadLibrary(libPath)) {}

Dll::Dll(const Dll& other) : libPath(other.libPath), handle(loadLibrary(libPath)) {}

Dll::~Dll() {
    handle.reset();
}

void throwFunctionNotAvailable(const std::string& funcName, const std::string& libPath) {
    VX_THROW_IN("operator void *",
                tstrings::any() << funcName << "() function is not available in " << libPath);
}
