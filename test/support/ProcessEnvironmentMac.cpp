// The process's environment block on macOS, where a loaded library has no `environ` of its own.
#include "ProcessEnvironment.h"

#include <crt_externs.h>

char** processEnvironment() {
    return *_NSGetEnviron();
}
