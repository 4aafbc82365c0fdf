/* A loadable library that exports the function the tests resolve. */
int vxPlatformAnswer(int x) {
    return x + 42;
}
