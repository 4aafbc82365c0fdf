/* Stand-in for a macOS Java runtime's launcher library: the entry the launcher calls, with
   nothing behind it. Made for tools that read runtimes, not for starting anything. */
__attribute__((visibility("default"))) int JLI_Launch(
    int argc, char** argv, int jargc, const char** jargv, int appclassc, const char** appclassv,
    const char* fullversion, const char* dotversion, const char* pname, const char* lname,
    unsigned char javaargs, unsigned char cpwildcard, unsigned char javaw, int ergo) {
    (void)argc, (void)argv, (void)jargc, (void)jargv, (void)appclassc, (void)appclassv;
    (void)fullversion, (void)dotversion, (void)pname, (void)lname;
    (void)javaargs, (void)cpwildcard, (void)javaw, (void)ergo;
    return 1;
}
