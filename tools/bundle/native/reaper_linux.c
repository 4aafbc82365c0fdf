// The bundle tool's child keeper on Linux: runs one command as a child subreaper, so that every
// process it starts stays a descendant (a daemon, setsid, env -i, an orphan), and ends them all
// when the command ends or when the tool goes away.
//
// vornalix-reaper GRACE STATUS INPUT COMMAND [ARG...]
//   GRACE   seconds what is left after the command ends has between SIGTERM and SIGKILL
//   STATUS  file that gets "exit N" or "signal NAME" of the command once all is ended ("" none)
//   INPUT   the command's standard input
// The keeper's own standard input is a pipe from the tool: its end (the tool exited or was
// killed) ends everything at once. SIGTERM, SIGINT and SIGHUP to the keeper go to the command.
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static const char* prog = "vornalix-reaper";

static void die(const char* what) {
    fprintf(stderr, "%s: %s: %s\n", prog, what, strerror(errno));
    exit(125);
}

// Sends sig to every process whose parent is this one; returns how many there were.
static int signal_children(int sig) {
    const pid_t self = getpid();
    int found = 0;
    DIR* proc = opendir("/proc");
    if (proc == NULL) {
        return 0;
    }
    struct dirent* e;
    while ((e = readdir(proc)) != NULL) {
        char* end;
        const long pid = strtol(e->d_name, &end, 10);
        if (*end != '\0' || pid <= 0) {
            continue;
        }
        char path[64];
        snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        char stat[512];
        const ssize_t n = read(fd, stat, sizeof stat - 1);
        close(fd);
        if (n <= 0) {
            continue;
        }
        stat[n] = '\0';
        // "pid (comm) state ppid ...": comm may hold anything, so the fields follow its last ')'.
        const char* after = strrchr(stat, ')');
        char state;
        long ppid;
        if (after != NULL && sscanf(after + 1, " %c %ld", &state, &ppid) == 2 && ppid == self) {
            kill((pid_t)pid, sig);
            found++;
        }
    }
    closedir(proc);
    return found;
}

// Reaps every child that has ended; returns 1 once wait says none is left.
static int reap(pid_t command, int* status, int* command_done) {
    for (;;) {
        int st;
        const pid_t pid = waitpid(-1, &st, WNOHANG);
        if (pid == 0) {
            return 0;
        }
        if (pid < 0) {
            return errno == ECHILD;
        }
        if (pid == command) {
            *status = st;
            *command_done = 1;
        }
    }
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Ends every descendant: SIGTERM, then, after grace seconds (none when the tool is gone),
// SIGKILL until wait finds no child left. Orphans of those ended come to this process.
static void end_all(pid_t command, int* status, int* done, int sfd, double grace) {
    if (reap(command, status, done)) {
        return;
    }
    if (grace > 0) {
        signal_children(SIGTERM);
        const double deadline = now() + grace;
        while (!reap(command, status, done) && now() < deadline) {
            struct pollfd p = {sfd, POLLIN, 0};
            poll(&p, 1, 50);
            struct signalfd_siginfo si;
            while (read(sfd, &si, sizeof si) == sizeof si) {
            }
        }
    }
    for (;;) {
        signal_children(SIGKILL);
        int st;
        const pid_t pid = waitpid(-1, &st, 0);
        if (pid < 0 && errno == ECHILD) {
            return;
        }
        if (pid == command) {
            *status = st;
            *done = 1;
        }
    }
}

static const char* signal_name(int sig) {
    static const struct {
        int sig;
        const char* name;
    } names[] = {{SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},
                 {SIGILL, "SIGILL"},   {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"},
                 {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},   {SIGKILL, "SIGKILL"},
                 {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
                 {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"},
                 {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"}, {SIGSYS, "SIGSYS"}};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; i++) {
        if (names[i].sig == sig) {
            return names[i].name;
        }
    }
    return NULL;
}

static void write_status(const char* file, int status) {
    if (file[0] == '\0') {
        return;
    }
    FILE* f = fopen(file, "we");
    if (f == NULL) {
        return;
    }
    if (WIFSIGNALED(status)) {
        const char* name = signal_name(WTERMSIG(status));
        if (name != NULL) {
            fprintf(f, "signal %s\n", name);
        } else {
            fprintf(f, "signal %d\n", WTERMSIG(status));
        }
    } else {
        fprintf(f, "exit %d\n", WEXITSTATUS(status));
    }
    fclose(f);
}

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: %s GRACE STATUS INPUT COMMAND [ARG...]\n", prog);
        return 125;
    }
    const double grace = atof(argv[1]);
    const char* status_file = argv[2];
    // Without it, the descendants would still end with the command's end, but not the orphans.
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        die("cannot become a child subreaper");
    }
    sigset_t handled, old;
    sigemptyset(&handled);
    sigaddset(&handled, SIGCHLD);
    sigaddset(&handled, SIGTERM);
    sigaddset(&handled, SIGINT);
    sigaddset(&handled, SIGHUP);
    if (sigprocmask(SIG_BLOCK, &handled, &old) != 0) {
        die("cannot block signals");
    }
    const int sfd = signalfd(-1, &handled, SFD_CLOEXEC | SFD_NONBLOCK);
    if (sfd < 0) {
        die("cannot read signals");
    }
    const int input = open(argv[3], O_RDONLY | O_CLOEXEC);
    if (input < 0) {
        die(argv[3]);
    }
    const pid_t command = fork();
    if (command < 0) {
        die("cannot fork");
    }
    if (command == 0) {
        sigprocmask(SIG_SETMASK, &old, NULL);
        if (dup2(input, STDIN_FILENO) < 0) {
            die("cannot give the command its input");
        }
        execvp(argv[4], argv + 4);
        fprintf(stderr, "%s: cannot run %s: %s\n", prog, argv[4], strerror(errno));
        _exit(127);
    }
    close(input);

    int status = 0;
    int done = 0;
    int tool_gone = 0;
    struct pollfd fds[2] = {{sfd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    while (!done && !tool_gone) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR) {
            die("cannot wait");
        }
        struct signalfd_siginfo si;
        while (read(sfd, &si, sizeof si) == sizeof si) {
            if (si.ssi_signo != SIGCHLD) {
                kill(command, (int)si.ssi_signo);
            }
        }
        reap(command, &status, &done);
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            char b[256];
            const ssize_t n = read(STDIN_FILENO, b, sizeof b);
            tool_gone = n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN);
        }
    }
    end_all(command, &status, &done, sfd, tool_gone ? 0 : grace);
    write_status(status_file, status);
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}
