// The process's environment block on Linux, where every object of the process sees `environ`.
#include "ProcessEnvironment.h"

extern char** environ;

char** processEnvironment() {
    return environ;
}
