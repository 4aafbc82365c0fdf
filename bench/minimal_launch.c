/* The least a launcher can do: load the runtime library and call JLI_Launch. */
#include <dlfcn.h>
#include <stdio.h>

typedef int (*JliLaunch)(int, char**, int, const char**, int, const char**, const char*,
                         const char*, const char*, const char*, unsigned char, unsigned char,
                         unsigned char, int);

/* Usage: minimal_launch <library> <arguments for JLI_Launch>... */
int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    void* lib = dlopen(argv[1], RTLD_LAZY);
    if (!lib) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    JliLaunch launch = (JliLaunch)dlsym(lib, "JLI_Launch");
    if (!launch) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    return launch(argc - 2, argv + 2, 0, NULL, 0, NULL, "", "", "java", "java", 0, 0, 0, 0) != 0;
}
