// A loadable library that exports something, but not the runtime's launch entry.
extern "C" __attribute__((visibility("default"))) int JLI_NotLaunch(void) {
    return 0;
}
