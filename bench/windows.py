#!/usr/bin/env python3
"""Time to the first window of desktop applications: plain java, untrained and trained bundles.

On a virtual X display (Xvfb, started here on a free display number), first_window.c selects
map events on the root window before it starts a program, and reports the milliseconds from
the start to the first map of a window the toolkit named (an application window), or with
--any of any window (a splash screen): the event itself, not a poll. Each start gets a fresh,
empty HOME, so no application finds settings of an earlier one.

Rows (each on the newest JDK found, or --jdk):
1. frame: Frame.java, a bare JFrame, in a jar.
2. jedit: Debian's jEdit (/usr/share/jedit), its keymaps, macros, modes, properties and startup
   folders shipped with --app-content, started with -nosettings -noserver -nosplash.
3. splash: the frame with --splash-from-icon: the time to the splash window, beside the time to
   the frame's window.
After the jEdit row, where the trained bundle's first window goes: the JVM's creation (from its
startuptime log) and the phases that begin with the first initialisation of marking classes
(its class+init log), to the map.
For each: the full JDK's java with what the launcher hands the runtime (from the launcher's
trace, as bundles.py derives it), the untrained bundle and the trained bundle (--train --train-for),
each bundle copied elsewhere first, as a user installs it. --lever measures the trained bundle
again with Java options added before training (serial collector, C1 only, no perf data, the cache's classes
loaded lazily): the
start-up levers.

A, B and C run in turns, the order reversed every round, the first round dropped; figures are
medians with the spread (min to max) and the CPU time the process had used by its window,
which a busy machine moves less than the wall time. Not a test: nothing here is timed by CI.

Run from a clone: python3 bench/windows.py [--quick] [--only frame|jedit|splash] [--lever].
Needs Xvfb (Debian's xvfb), Xlib's headers (libx11-dev), a C compiler and jEdit for its row
(Debian's jedit).
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bundles  # noqa: E402
from run import BENCH, BUILD, CLEAN_ENV, JDK_LIST, build_launcher, cpu_model  # noqa: E402

JEDIT = "/usr/share/jedit"
JEDIT_CONTENT = ("keymaps", "macros", "modes", "properties", "startup")
JEDIT_ARGS = ["-nosettings", "-noserver", "-nosplash"]
# Options whose effect on the first window is measured, each trained in.
LEVERS = {
    "serial GC": ["-XX:+UseSerialGC"],
    "C1 only": ["-XX:TieredStopAtLevel=1"],
    "no perf data": ["-XX:-UsePerfData"],
    # The cache then loads its classes when first used, not all at the JVM's start.
    "lazy cache": ["-XX:-AOTClassLinking"],
}


def start_display():
    """Xvfb on a display number it picks itself; returns the process and the display name."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-nolisten", "tcp", "-screen", "0",
                             "1280x800x24"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    if not number:
        sys.exit("Xvfb did not start")
    return xvfb, ":" + number


def build_first_window(tmp):
    exe = os.path.join(tmp, "first_window")
    subprocess.run(["cc", "-O2", "-o", exe, os.path.join(BENCH, "first_window.c"), "-lX11"],
                   check=True)
    return exe


class Display:
    """The virtual display the starts use, named in CLEAN_ENV."""

    def __init__(self):
        self.xvfb = None
        self.restart()

    def restart(self):
        self.stop()
        self.xvfb, CLEAN_ENV["DISPLAY"] = start_display()

    def stop(self):
        if self.xvfb is not None:
            self.xvfb.kill()
            self.xvfb.wait()


class Timer:
    """Interleaved first-window starts, each with a fresh HOME."""

    def __init__(self, exe, tmp, display):
        self.exe = exe
        self.tmp = tmp
        self.display = display

    def once(self, argv, splash):
        home = tempfile.mkdtemp(prefix="home.", dir=self.tmp)
        env = dict(CLEAN_ENV, HOME=home)
        done = subprocess.run([self.exe] + (["--any"] if splash else []) + ["--"] + argv,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, text=True)
        if done.returncode == 2 and "cannot open display" in done.stderr:
            # The display server is gone (on a shared machine, something ended it): a new one.
            self.display.restart()
            env["DISPLAY"] = CLEAN_ENV["DISPLAY"]
            done = subprocess.run([self.exe] + (["--any"] if splash else []) + ["--"] + argv,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, text=True)
        shutil.rmtree(home, ignore_errors=True)
        fields = done.stdout.split()
        if done.returncode != 0 or len(fields) != 3:
            sys.exit("no window from %s:\n%s" % (" ".join(argv)[:300], done.stderr[-2000:]))
        return float(fields[0]), float(fields[2])

    def rotated(self, cmds, runs):
        """Per command (argv, splash): the list of (wall ms, cpu ms), first round dropped."""
        results = [[] for _ in cmds]
        for i in range(runs + 1):
            order = range(len(cmds)) if i % 2 == 0 else reversed(range(len(cmds)))
            for k in order:
                t = self.once(*cmds[k])
                if i > 0:
                    results[k].append(t)
        return results


def summary(label, samples, base):
    wall = [w for w, _ in samples]
    cpu = [c for _, c in samples]
    m = statistics.median(wall)
    ratio = "" if base is None else "  ratio %5.3f" % (m / base)
    print("       %-22s %8.1f ms (%6.1f to %6.1f)  cpu %7.1f ms%s"
          % (label, m, min(wall), max(wall), statistics.median(cpu), ratio))
    return m


def plain_java(jdk, exe, args):
    """The JDK's java with what the bundle's launcher hands the runtime (less its archive
    option), from the launcher's trace of a start that the JVM refuses at once: a desktop
    application would not exit by itself."""
    env = dict(CLEAN_ENV, VORNALIX_DEBUG="true", JAVA_TOOL_OPTIONS="-XX:+NoSuchOptionEndsTheStart")
    done = subprocess.run([exe] + args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                          text=True, timeout=120)
    argv = {}
    for line in done.stdout.splitlines():
        m = re.match(r"jli arg\[(\d+)\]: \[(.*)\]$", line)
        if m:
            argv[int(m.group(1))] = m.group(2)
    if not argv or sorted(argv) != list(range(len(argv))):
        sys.exit("no argument vector in the launcher's trace:\n%s" % done.stdout[-2000:])
    return [os.path.join(jdk, "bin", "java")] + [argv[i] for i in range(1, len(argv))
                                                  if not argv[i].startswith(bundles.ARCHIVE_OPTIONS)]


def bundle(jdk, launcher, work, name, options, tmp):
    exe, notes = bundles.make_bundle(jdk, launcher, os.path.join(work, name + ".app"), options, tmp)
    return exe, [n for n in notes if not n.startswith("shipped:")]


def row(timer, jdk, launcher, tmp, runs, label, options, args, train_for, splash=False, levers=False):
    work = tempfile.mkdtemp(prefix="row.", dir=tmp)
    plain_exe, plain_notes = bundle(jdk, launcher, work, "Plain", options, tmp)
    trained_exe, trained_notes = bundle(jdk, launcher, work, "Trained", options
                                        + ["--train", "--train-for", str(train_for)]
                                        + sum((["--train-arg", a] for a in args), []), tmp)
    java = plain_java(jdk, plain_exe, args)
    cmds = [(java, False), ([plain_exe] + args, False), ([trained_exe] + args, False)]
    labels = ["java", "bundle", "trained bundle"]
    if splash:
        cmds += [([plain_exe] + args, True), ([trained_exe] + args, True)]
        labels += ["bundle, its splash", "trained, its splash"]
    lever_notes = []
    if levers:
        for name, opts in LEVERS.items():
            exe, notes = bundle(jdk, launcher, work, "Lever" + str(len(lever_notes)),
                                options + sum((["--jvm-option", o] for o in opts), [])
                                + ["--train", "--train-for", str(train_for)]
                                + sum((["--train-arg", a] for a in args), []), tmp)
            cmds.append(([exe] + args, False))
            labels.append("trained, " + name)
            lever_notes.append("%s: %s" % (name, notes[-1]))
    results = timer.rotated(cmds, runs)
    print("     %s" % label)
    base = summary(labels[0], results[0], None)
    for lab, res in zip(labels[1:], results[1:]):
        summary(lab, res, base)
    for n in plain_notes[-1:] + trained_notes + lever_notes:
        print("       tool: %s" % n)
    return trained_exe


# Where a trained jEdit's first window goes: the JVM's own start (its cache mapped, its classes
# loaded), then phases that begin with the first initialisation of a class, then the map.
PHASES = (
    ("jEdit's own start: settings, modes", "org/gjt/sp/jedit/jEdit"),
    ("the toolkit's start", "sun/awt/X11/XToolkit"),
    ("look and feel, the rest of jEdit's start", "javax/swing/UIManager"),
    ("building the window", "org/gjt/sp/jedit/View"),
    ("its peer, until the window is mapped", "sun/awt/X11/XFramePeer"),
)


def breakdown(timer, exe, runs):
    """Median milliseconds at which each phase begins, from the JVM's log of its start and of
    each class's initialisation (uptime), the map from first_window."""
    log = os.path.join(timer.tmp, "init.log")
    created, begins, mapped = [], [[] for _ in PHASES], []
    for _ in range(runs):
        CLEAN_ENV["JAVA_TOOL_OPTIONS"] = ("-Xlog:startuptime:file=%s.vm:uptime "
                                          "-Xlog:class+init=info:file=%s:uptime" % (log, log))
        try:
            window, _ = timer.once([exe], False)
        finally:
            del CLEAN_ENV["JAVA_TOOL_OPTIONS"]
        with open(log + ".vm") as f:
            m = re.search(r"\[([0-9.]+)s\] Create VM", f.read())
        created.append(float(m.group(1)) * 1e3 if m else float("nan"))
        with open(log) as f:
            text = f.read()
        for k, (_, cls) in enumerate(PHASES):
            m = re.search(r"\[([0-9.]+)s\] \d+ Initializing '%s'" % re.escape(cls), text)
            begins[k].append(float(m.group(1)) * 1e3 if m else float("nan"))
        mapped.append(window)
    marks = [statistics.median(created)] + [statistics.median(b) for b in begins] + [statistics.median(mapped)]
    print("       where the trained bundle's first window goes (medians of %d starts, ms from the start):"
          % runs)
    print("         %-44s %7.1f to %7.1f" % ("the JVM created, its cache mapped", 0.0, marks[0]))
    print("         %-44s %7.1f to %7.1f" % ("the launcher's main class, jEdit's first", marks[0], marks[1]))
    for k, (what, _) in enumerate(PHASES):
        print("         %-44s %7.1f to %7.1f" % (what, marks[k + 1], marks[k + 2]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--quick", action="store_true", help="fewer rounds, rougher medians")
    parser.add_argument("--only", choices=("frame", "jedit", "splash"), action="append",
                        help="measure only these rows (repeatable)")
    parser.add_argument("--lever", action="store_true",
                        help="also the trained bundles with each start-up lever trained in")
    parser.add_argument("--jdk", help="the JDK (default: the newest found)")
    parser.add_argument("--tool", help="the bundle tool to measure (default: the one built here)")
    parser.add_argument("--train-for", type=int, default=8, help="seconds of each training run")
    args = parser.parse_args()
    runs = 5 if args.quick else 15
    for need in ("Xvfb", "cc"):
        if shutil.which(need) is None:
            sys.exit("%s is needed: install Debian's xvfb and a C compiler" % need)
    launcher = build_launcher()
    if args.tool:
        bundles.TOOL = os.path.abspath(args.tool)
    else:
        subprocess.run(["cmake", "--build", BUILD, "--target", "bundle_tool"], check=True,
                       stdout=subprocess.DEVNULL)
    jdk = args.jdk or (bundles.find_jdks()[-1][0] if bundles.find_jdks() else None)
    if jdk is None:
        sys.exit("no JDK with java, javac, jar and jlink in %s" % JDK_LIST)
    # The zip and disk image figures are bundles.py's; here they would only add minutes.
    bundles.shipped_note = lambda *_: "shipped: not measured"
    wanted = lambda r: not args.only or r in args.only  # noqa: E731
    with tempfile.TemporaryDirectory(prefix="vxwindows.") as tmp:
        tmp = os.path.realpath(tmp)
        display = Display()
        try:
            timer = Timer(build_first_window(tmp), tmp, display)
            print("machine: %s, %d cores, Linux %s; load average %s"
                  % (cpu_model(), os.cpu_count(), os.uname().release, bundles.load_average()))
            print("First window on a virtual display (Xvfb %s), JDK %s; median (spread) of %d rounds"
                  % (CLEAN_ENV["DISPLAY"], jdk, runs))
            java = os.path.join(jdk, "bin")
            classes = os.path.join(tmp, "classes")
            frame = os.path.join(tmp, "frame.jar")
            subprocess.run([os.path.join(java, "javac"), "-d", classes,
                            os.path.join(BENCH, "Frame.java")], check=True)
            subprocess.run([os.path.join(java, "jar"), "--create", "--file", frame, "--main-class",
                            "Frame", "-C", classes, "."], check=True)
            if wanted("frame"):
                row(timer, jdk, launcher, tmp, runs, "frame (a bare JFrame)", ["--jar", frame], [],
                    args.train_for, levers=args.lever)
            if wanted("jedit"):
                if os.path.isfile(os.path.join(JEDIT, "jedit.jar")):
                    content = sum((["--app-content", os.path.join(JEDIT, d)] for d in JEDIT_CONTENT), [])
                    trained = row(timer, jdk, launcher, tmp, runs, "jEdit (Debian's)",
                                  ["--jar", os.path.join(JEDIT, "jedit.jar")] + content
                                  + sum((["--arg", a] for a in JEDIT_ARGS), []), [], args.train_for,
                                  levers=args.lever)
                    breakdown(timer, trained, 5)
                else:
                    print("     jEdit: skipped, no %s/jedit.jar (Debian's jedit)" % JEDIT)
            if wanted("splash"):
                icon = os.path.join(tmp, "icon.png")
                subprocess.run([os.path.join(java, "java"), "-Djava.awt.headless=true",
                                os.path.join(BENCH, "Frame.java"), "--icon", icon], check=True)
                row(timer, jdk, launcher, tmp, runs, "frame with --splash-from-icon",
                    ["--jar", frame, "--icon", icon, "--splash-from-icon"], [], args.train_for,
                    splash=True)
            print("load average at the end: %s" % bundles.load_average())
        finally:
            display.stop()


if __name__ == "__main__":
    main()
