// Linux stand-in for the macOS call that reports the path the executable was started with.
#include <mach-o/dyld.h>

#include <sys/auxv.h>

#include <cstring>

extern "C" int _NSGetExecutablePath(char* buf, uint32_t* bufsize) {
    // The path as handed to execve, unresolved like the one macOS reports;
    // /proc/self/exe would already have links and relative parts resolved.
    const char* path = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (!path) {
        return 1;
    }
    const std::size_t needed = std::strlen(path) + 1;
    if (!buf || *bufsize < needed) {
        *bufsize = static_cast<uint32_t>(needed);
        return -1;
    }
    std::memcpy(buf, path, needed);
    return 0;
}
