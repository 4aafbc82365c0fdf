/* Times a program's first window: from its start to the X server mapping its first top-level window. */
/*
 * usage: first_window [--any] [--keep] -- PROGRAM [ARG]...
 *
 * Selects map events on the root window of $DISPLAY before it starts PROGRAM, so no window can
 * be mapped unseen, then waits for the first MapNotify of a child of the root: by default the
 * first whose class the toolkit named (an application window; a splash screen has no class
 * hint), with --any the first of either kind (a splash screen). Prints the milliseconds from just
 * before fork to the event, whether it was a window or a splash, and the CPU milliseconds
 * the program's process had used when it ended (user and system, all its threads: the work,
 * which a busy machine moves less than the wall time), having ended the program's process
 * group with SIGKILL at the event (--keep: waited for it to exit instead). Exit status 0
 * with a time, 1 when the program exited or 60 seconds passed without such a window, 2 on a
 * usage or X error.
 */
#define _DEFAULT_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* A toolkit names the class of an application's window; a splash screen has no class. */
static int classed(Display *d, Window w) {
  XClassHint hint = {NULL, NULL};
  if (XGetClassHint(d, w, &hint) == 0) {
    return 0;
  }
  int has = hint.res_class != NULL && hint.res_class[0] != '\0';
  XFree(hint.res_name);
  XFree(hint.res_class);
  return has;
}

int main(int argc, char **argv) {
  int any = 0, keep = 0, i = 1;
  for (; i < argc && strcmp(argv[i], "--") != 0; i++) {
    if (strcmp(argv[i], "--any") == 0) {
      any = 1;
    } else if (strcmp(argv[i], "--keep") == 0) {
      keep = 1;
    } else {
      fprintf(stderr, "first_window: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (i + 1 >= argc) {
    fprintf(stderr, "usage: first_window [--any] [--keep] -- PROGRAM [ARG]...\n");
    return 2;
  }
  char **command = argv + i + 1;
  Display *d = XOpenDisplay(NULL);
  if (d == NULL) {
    fprintf(stderr, "first_window: cannot open display %s\n", getenv("DISPLAY") ? getenv("DISPLAY") : "(unset)");
    return 2;
  }
  Window root = DefaultRootWindow(d);
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, False);

  double start = now_ms();
  pid_t pid = fork();
  if (pid < 0) {
    perror("first_window: fork");
    return 2;
  }
  if (pid == 0) {
    setpgid(0, 0);
    close(ConnectionNumber(d));
    execvp(command[0], command);
    fprintf(stderr, "first_window: cannot run %s: %s\n", command[0], strerror(errno));
    _exit(127);
  }
  setpgid(pid, pid);

  int found = 0, classed_window = 0;
  double at = 0;
  struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
  while (!found && now_ms() - start < 60000) {
    while (XPending(d) > 0 && !found) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == MapNotify && e.xmap.event == root && (any || classed(d, e.xmap.window))) {
        at = now_ms();
        found = 1;
        classed_window = classed(d, e.xmap.window);
      }
    }
    if (found) {
      break;
    }
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      fprintf(stderr, "first_window: %s exited before it mapped a window\n", command[0]);
      return 1;
    }
    poll(&p, 1, 50);
  }
  if (!keep || !found) {
    kill(-pid, SIGKILL);
  }
  struct rusage used;
  memset(&used, 0, sizeof used);
  wait4(pid, NULL, 0, &used);
  double cpu = used.ru_utime.tv_sec * 1e3 + used.ru_utime.tv_usec / 1e3 + used.ru_stime.tv_sec * 1e3 +
               used.ru_stime.tv_usec / 1e3;
  if (found) {
    printf("%.2f %s %.1f\n", at - start, classed_window ? "window" : "splash", cpu);
  } else {
    fprintf(stderr, "first_window: no window within 60 s\n");
  }
  XCloseDisplay(d);
  return found ? 0 : 1;
}
