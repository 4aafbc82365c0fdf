// The executable-path call of the macOS dynamic loader, supplied on Linux by NSExecutablePath.cpp.
#ifndef VX_LINUX_MACH_O_DYLD_H
#define VX_LINUX_MACH_O_DYLD_H

#include <cstdint>

// Copies the path the process was started with, NUL included, and returns 0.
// When *bufsize is too small (also for a null buf), stores the size needed and returns -1.
extern "C" int _NSGetExecutablePath(char* buf, uint32_t* bufsize);

#endif  // VX_LINUX_MACH_O_DYLD_H
