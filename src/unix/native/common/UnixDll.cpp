// The dynamic loader calls behind Dll.
#include "Dll.h"

#include <dlfcn.h>

#include "ErrorHandling.h"

namespace {

// dlerror() can be null, e.g. for a name that resolves to a null address.
std::string loaderError() {
    const char* text = ::dlerror();
    return text ? std::string(text) : std::string();
}

}  // namespace

void* Dll::loadLibrary(const std::string& path) {
    ::dlerror();
    void* h = ::dlopen(path.c_str(), RTLD_LAZY);
    if (!h) {
        VX_THROW(tstrings::any() << "dlopen(" << path << ") failed. Error: " << loaderError());
    }
    return h;
}

void Dll::freeLibrary(void* h) {
    if (h) {
        ::dlclose(h);
    }
}

void* Dll::getFunction(const std::string& name, bool throwIfNotFound) const {
    // A stale text from an earlier call would otherwise end up in the message.
    ::dlerror();
    void* addr = ::dlsym(handle.get(), name.c_str());
    if (!addr && throwIfNotFound) {
        VX_THROW(tstrings::any() << "dlsym(" << libPath << ", " << name
                                 << ") failed. Error: " << loaderError());
    }
    return addr;
}
