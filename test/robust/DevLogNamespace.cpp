// Runs a program with a datagram socket standing in for the system log, for tests that read what
// reaches it: in a mount namespace of its own (and a user namespace of its own when it is not
// root), /dev is an empty tmpfs whose "log" is SOCKET bound over it, or absent for "-".
//
// usage: devlog_namespace SOCKET|- PROGRAM [ARG...]
//
// Exits with 77 and one line on standard error when the machine allows no such namespace.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const int kUnavailable = 77;

int unavailable(const std::string& what) {
    std::fprintf(stderr, "no private /dev/log: %s failed: %s\n", what.c_str(),
                 std::strerror(errno));
    return kUnavailable;
}

bool writeTo(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    return ::close(fd) == 0 && written;
}

// A user namespace in which this process keeps its own user and group and may mount.
bool enterUserNamespace(uid_t uid, gid_t gid) {
    return ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && writeTo("/proc/self/setgroups", "deny") &&
           writeTo("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
           writeTo("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: devlog_namespace SOCKET|- PROGRAM [ARG...]\n");
        return 2;
    }
    const std::string socketPath = argv[1];
    const uid_t uid = ::geteuid();
    // Root may lack the right to mount outside a user namespace, as in a container.
    if (!(uid == 0 && ::unshare(CLONE_NEWNS) == 0) && !enterUserNamespace(uid, ::getegid())) {
        return unavailable("a user and mount namespace");
    }
    // Nothing mounted here reaches the rest of the machine.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return unavailable("making the mounts private");
    }
    if (::mount("tmpfs", "/dev", "tmpfs", 0, "mode=0755") != 0) {
        return unavailable("mounting a tmpfs on /dev");
    }
    if (socketPath != "-") {
        const int fd = ::open("/dev/log", O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0 || ::close(fd) != 0) {
            return unavailable("creating /dev/log");
        }
        if (::mount(socketPath.c_str(), "/dev/log", nullptr, MS_BIND, nullptr) != 0) {
            return unavailable("binding " + socketPath + " over /dev/log");
        }
    }
    ::execv(argv[2], argv + 2);
    std::fprintf(stderr, "devlog_namespace: cannot run %s: %s\n", argv[2], std::strerror(errno));
    return 127;
}
