/* A loadable library that lacks the tests' function. */
int vxPlatformOther(void) {
    return 1;
}
