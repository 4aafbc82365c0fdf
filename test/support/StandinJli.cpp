// Stand-in for a Java runtime's launcher library: JLI_Launch records what it receives.
//
// VX_STANDIN_RECORD names the file each call appends its record to;
// VX_STANDIN_RESULT is the value returned (0 when unset);
// VX_STANDIN_REENTER=N makes the outermost call enter the executable's main N
// times, found as the runtime finds it, with dlsym(RTLD_DEFAULT, "main").
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ProcessEnvironment.h"

namespace {

// Takes the place of the runtime's JLI_Launch: it appends what it received to a record file, may
// enter main again, and returns a chosen number. A record line is a key, a space and a value,
// escaped so that it stays on one line. depth tells the outermost call from those made through a
// re-entered main. callCount numbers the calls, so that a reentry line can name its call even
// after later records.
int depth = 0;
int callCount = 0;

// Backslashes are doubled as well, so that a backslash followed by 'n' in the input stays distinct
// from an escaped line feed.
std::string escape(const char* s) {
    std::string out;
    for (; *s; ++s) {
        if (*s == '\\') {
            out += "\\\\";
        } else if (*s == '\n') {
            out += "\\n";
        } else {
            out += *s;
        }
    }
    return out;
}

void line(FILE* f, const char* key, const std::string& value) {
    std::fprintf(f, "%s %s\n", key, value.c_str());
}

std::string text(const char* s) {
    return s ? escape(s) : std::string("null");
}

// Addresses vary between runs, so only whether the pointer is set goes into the record.
std::string pointer(const void* p) {
    return p ? std::string("ptr") : std::string("null");
}

// The argument array of the launcher data block is in general not aligned.
const char* argAt(char** argv, int i) {
    // Indexing argv would read a char* at a misaligned address, which is undefined; copying its
    // bytes works at any address.
    const char* value;
    std::memcpy(&value, reinterpret_cast<const char*>(argv) + i * sizeof(char*), sizeof(value));
    return value;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int JLI_Launch(
    int argc, char** argv, int jargc, const char** jargv, int appclassc, const char** appclassv,
    const char* fullversion, const char* dotversion, const char* pname, const char* lname,
    unsigned char javaargs, unsigned char cpwildcard, unsigned char javaw, int ergo) {
    // Kept in a local because nested calls advance callCount before this call writes its reentry
    // lines.
    const int callIndex = callCount++;
    const char* recordPath = std::getenv("VX_STANDIN_RECORD");
    if (recordPath) {
        if (FILE* f = std::fopen(recordPath, "a")) {
            line(f, "BEGIN", std::to_string(callIndex));
            line(f, "argc", std::to_string(argc));
            for (int i = 0; i < argc; ++i) {
                line(f, "arg", text(argAt(argv, i)));
            }
            line(f, "argvnull", argAt(argv, argc) == nullptr ? "1" : "0");
            line(f, "fixed", std::to_string(jargc));
            line(f, "fixed", pointer(jargv));
            line(f, "fixed", std::to_string(appclassc));
            line(f, "fixed", pointer(appclassv));
            line(f, "fixed", text(fullversion));
            line(f, "fixed", text(dotversion));
            line(f, "fixed", text(pname));
            line(f, "fixed", text(lname));
            line(f, "fixed", std::to_string(javaargs));
            line(f, "fixed", std::to_string(cpwildcard));
            line(f, "fixed", std::to_string(javaw));
            line(f, "fixed", std::to_string(ergo));
            for (char** e = processEnvironment(); e && *e; ++e) {
                line(f, "env", escape(*e));
            }
            line(f, "END", std::to_string(callIndex));
            // Closed before main is entered again, so a nested call's record follows this one
            // whole instead of landing inside it.
            std::fclose(f);
        }
    }

    const char* reenter = std::getenv("VX_STANDIN_REENTER");
    // Without the depth test, each nested JLI_Launch would enter main again and the recursion
    // would not end.
    if (reenter && depth == 0) {
        typedef int (*MainFunc)(int, char**);
        MainFunc mainFn = reinterpret_cast<MainFunc>(dlsym(RTLD_DEFAULT, "main"));
        const int count = std::atoi(reenter);
        for (int i = 0; i < count; ++i) {
            char arg0[] = "reentry";
            char arg1[] = "-x";
            char arg2[] = "y";
            char* args[] = {arg0, arg1, arg2, nullptr};
            ++depth;
            // -1000 in the record means that dlsym found no main.
            const int result = mainFn ? mainFn(3, args) : -1000;
            --depth;
            if (recordPath) {
                if (FILE* f = std::fopen(recordPath, "a")) {
                    std::fprintf(f, "reentry %d %d\n", callIndex, result);
                    std::fclose(f);
                }
            }
        }
    }

    const char* result = std::getenv("VX_STANDIN_RESULT");
    return result ? std::atoi(result) : 0;
}
