/* A runtime launcher library that returns at once: what remains is the caller's own cost. */
int JLI_Launch(int argc, char** argv, int jargc, const char** jargv, int appclassc,
               const char** appclassv, const char* fullversion, const char* dotversion,
               const char* pname, const char* lname, unsigned char javaargs,
               unsigned char cpwildcard, unsigned char javaw, int ergo) {
    (void)argc, (void)argv, (void)jargc, (void)jargv, (void)appclassc, (void)appclassv;
    (void)fullversion, (void)dotversion, (void)pname, (void)lname, (void)javaargs;
    (void)cpwildcard, (void)javaw, (void)ergo;
    return 0;
}
