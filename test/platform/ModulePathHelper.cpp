// Prints the executable path the launcher finds for this process, or the error's own text.
//
// Usage: helper [--relink LINK CONTENT]...
// Each --relink replaces LINK by a link holding CONTENT before the path is looked up, so a
// test can present links that execve itself would refuse to follow, such as a loop.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>

#include "ErrorHandling.h"
#include "SysInfo.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i += 3) {
        if (std::strcmp(argv[i], "--relink") != 0 || i + 2 >= argc) {
            std::cerr << "usage: " << argv[0] << " [--relink LINK CONTENT]..." << std::endl;
            return 2;
        }
        ::unlink(argv[i + 1]);
        if (::symlink(argv[i + 2], argv[i + 1]) != 0) {
            std::perror("symlink");
            return 2;
        }
    }
    try {
        std::cout << SysInfo::getProcessModulePath() << std::endl;
        return 0;
    } catch (const VxErrorBase& e) {
        std::cout << e.rawMessage() << std::endl;
        return 1;
    }
}
