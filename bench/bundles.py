#!/usr/bin/env python3
"""Start-up of bundles made by the packaging tool, against the full JDK's own java.

For each JDK with jlink that the build found (its list of them: JAVA_HOME, the PATH's javac and
the machine's JDK directories), the bundle tool (built from tools/bundle) makes three bundles
with the launcher of this clone, each then copied elsewhere (modification times kept) and the
original removed, as a user installs an application; the benchmark starts the moved copy:

1. Hello world (Hello.java in a jar, two Java options, two arguments), not trained: the runtime
   has only the base class-data archive the tool makes for it. Goal: at most 1.0 times the wall
   time of the full JDK's java. The same bundle trained is shown beside it; goal: nothing on
   standard error. The trained rows (this one, 2 and 3) are made only with a JDK that has an AOT
   cache (JDK 25): the tool refuses --train with an older one, whose archive records the class
   path as absolute paths and does not survive a move.
2. javac compiling one small file (Sample.java), packaged with
   --main-module jdk.compiler/com.sun.tools.javac.Main --modules jdk.compiler --train, trained on
   that same compilation. Goals: at most 0.5 times; nothing at all on standard error.
3. Where Groovy is installed (/usr/share/groovy/lib), Groovy running one script (Script.groovy)
   from its jars, trained on that script: no goal for the time, nothing on standard error.
4. What a packager hands out, where the runtime has an AOT cache and there is a display (run the
   script under xvfb-run -a on Linux) and unzip: a trained desktop application (Window.java opens
   a window and exits) and a trained command-line one (javac, as in 2), each made with --zip and
   started from the moved bundle and from its zip unpacked elsewhere by unzip under TZ=Asia/Tokyo,
   next to the JDK's java. Goal: the unzipped copy's cache is used, nothing on standard error.

Each row gives the sizes of the runtime and of the whole bundle and the base class-data archives
the runtime holds, and what a packager hands out: the size of the bundle's zip and of its disk
image, and the time the tool's writers take to make each (ArchiveTimes.java, median of 3 rounds). --tool PATH measures another bundle tool (an earlier one, say) with the same
options.

"The full JDK's own java" is the JDK's bin/java given what the launcher hands the runtime: the
argument vector the launcher traces, with the JDK's java as program and without the archive
option the tool added (that archive belongs to the bundle's runtime). The JDK's own javac
executable is shown beside it for orientation.

Run from anywhere in a clone: python3 bench/bundles.py [--quick]. A and B (and C) alternate,
the order reversing every round, the first round is dropped, every figure is a median: of 84
runs for a hello world, 21 for javac (--quick: 20 and 5).
"""
import argparse
import glob
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run import (BENCH, BUILD, CLEAN_ENV, JDK_LIST, ROOT, build_jdks, build_launcher, cpu_model,  # noqa: E402
                 spawn, verdict)

TOOL = os.path.join(BUILD, "tools", "bundle", "vornalix-bundle")
JAVAC_MAIN = "jdk.compiler/com.sun.tools.javac.Main"
# Options by which the tool points the runtime at the archive it made in training.
ARCHIVE_OPTIONS = ("-XX:AOTCache=", "-XX:SharedArchiveFile=")
# Rounds of writing each bundle's zip and disk image (--quick: one).
SHIPPED_ROUNDS = 3


def find_jdks():
    """Every JDK the build found that can make a bundle, by feature version: (home, feature)."""
    found = [(home, feature) for feature, home, tools in build_jdks(with_feature=True)
             if {"java", "javac", "jar", "jlink"} <= tools]
    return sorted(found, key=lambda hf: hf[1])


def has_aot_cache(home):
    flags = subprocess.run([os.path.join(home, "bin", "java"), "-XX:+PrintFlagsFinal", "-version"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=CLEAN_ENV,
                           text=True).stdout
    return " AOTCacheOutput " in flags


def launcher_and_trainable_jdk():
    """The launcher and the tool built, and the newest JDK that trains an AOT cache; exits without one."""
    launcher = build_launcher()
    subprocess.run(["cmake", "--build", BUILD, "--target", "bundle_tool"], check=True, stdout=subprocess.DEVNULL)
    jdks = [home for home, _ in find_jdks() if has_aot_cache(home)]
    if not jdks:
        sys.exit("no JDK with an AOT cache (25 or later) found")
    return launcher, jdks[-1]


def tree_size(top):
    """Bytes of the files below top, links counted as links."""
    total = 0
    for d, _, files in os.walk(top):
        total += sum(os.lstat(os.path.join(d, f)).st_size for f in files)
    return total


def sizes_note(bundle):
    """The runtime's and the bundle's size and the runtime's base archives."""
    home = os.path.join(bundle, "Contents", "runtime", "Contents", "Home")
    archives = sorted(f for f in os.listdir(os.path.join(home, "lib", "server")) if f.endswith(".jsa"))
    return ("sizes: runtime %.1f MB, bundle %.1f MB; base archives %s"
            % (tree_size(os.path.join(bundle, "Contents", "runtime")) / 1e6, tree_size(bundle) / 1e6,
               " ".join(archives)))


def shipped_note(jdk, bundle, tmp, rounds):
    """The sizes of the bundle's zip and disk image and the median time to write each."""
    jar = os.path.join(os.path.dirname(TOOL), "vornalix-bundle.jar")
    if not os.path.isfile(jar):
        return "shipped: no vornalix-bundle.jar beside the tool, zip and disk image not measured"
    classes = os.path.join(tmp, "archive-times")
    if not os.path.isdir(classes):
        subprocess.run([os.path.join(jdk, "bin", "javac"), "-cp", jar, "-d", classes,
                        os.path.join(BENCH, "ArchiveTimes.java")], check=True, env=CLEAN_ENV)
    out = tempfile.mkdtemp(prefix="shipped.", dir=tmp)
    done = subprocess.run([os.path.join(jdk, "bin", "java"), "-cp", jar + os.pathsep + classes,
                           "vornalix.bundle.bench.ArchiveTimes", bundle, out, str(rounds)],
                          stdout=subprocess.PIPE, check=True, env=CLEAN_ENV, text=True)
    shutil.rmtree(out)
    _, zip_bytes, zip_ms, _, dmg_bytes, dmg_ms = done.stdout.split()
    return ("shipped: zip %.1f MB in %s ms, disk image %.1f MB in %s ms"
            % (int(zip_bytes) / 1e6, zip_ms, int(dmg_bytes) / 1e6, dmg_ms))


def make_bundle(jdk, launcher, out, options, tmp):
    """The tool's bundle at out, copied to a fresh folder and the original removed; returns the
    moved executable and the tool's lines about training, then its sizes."""
    done = subprocess.run([TOOL, "--jdk", jdk, "--launcher", launcher] + options + [out],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=CLEAN_ENV, text=True)
    if done.returncode != 0:
        sys.exit("the bundle tool failed (exit code %d):\n%s" % (done.returncode, done.stdout))
    moved = tempfile.mkdtemp(prefix="moved.", dir=tmp)
    subprocess.run(["cp", "-pR", out, moved], check=True)
    shutil.rmtree(out)
    name = os.path.basename(out)[:-len(".app")]
    lines = [line.split(": ", 1)[1] for line in done.stdout.splitlines()
             if re.match(r"vornalix-bundle: (trained|dropped|not trained)", line)]
    lines.append(sizes_note(os.path.join(moved, name + ".app")))
    lines.append(shipped_note(jdk, os.path.join(moved, name + ".app"), tmp, SHIPPED_ROUNDS))
    return os.path.join(moved, name + ".app", "Contents", "MacOS", name), lines


def launch_argv(exe, args):
    """What the launcher hands JLI_Launch when started with args, from its own trace."""
    env = dict(CLEAN_ENV, VORNALIX_DEBUG="true")
    done = subprocess.run([exe] + args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          env=env, text=True)
    argv = {}
    for line in done.stdout.splitlines():
        m = re.match(r"jli arg\[(\d+)\]: \[(.*)\]$", line)
        if m:
            argv[int(m.group(1))] = m.group(2)
    if done.returncode != 0 or not argv or sorted(argv) != list(range(len(argv))):
        sys.exit("no argument vector in the launcher's trace (exit code %d):\n%s"
                 % (done.returncode, done.stdout[-2000:]))
    return [argv[i] for i in range(len(argv))]


def plain_java(jdk, exe, args):
    """The JDK's java with what the launcher passes, less the option of the bundle's own archive."""
    argv = launch_argv(exe, args)
    return [os.path.join(jdk, "bin", "java")] + [a for a in argv[1:]
                                                  if not a.startswith(ARCHIVE_OPTIONS)]


def strict_option(argv):
    """The runtime option that makes a start fail when its archive cannot be used."""
    return "-XX:AOTMode=on" if any(a.startswith("-XX:AOTCache=") for a in argv) else "-Xshare:on"


def archive_used(argv, launched):
    """Whether a start of argv, which hands the runtime `launched`, succeeds with the runtime
    told to fail when it cannot use its archive."""
    env = dict(CLEAN_ENV, JAVA_TOOL_OPTIONS=strict_option(launched))
    done = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    return done.returncode == 0


class Runner:
    """Starts commands with standard error kept in a file, and collects what the first one
    (the bundle) printed there."""

    def __init__(self, tmp):
        self.err = os.path.join(tmp, "stderr")
        self.bundle_runs = 0
        self.bundle_stderr = []

    def time(self, argv, is_bundle):
        code, elapsed, _ = spawn(argv, stderr=self.err)
        with open(self.err, errors="replace") as f:
            text = f.read()
        if code != 0:
            sys.exit("failed with exit code %d: %s\n%s" % (code, " ".join(argv)[:300], text))
        if is_bundle:
            self.bundle_runs += 1
            if text:
                self.bundle_stderr.append(text)
        return elapsed

    def rotated(self, cmds, runs):
        """Median wall time of each command, all run in turn, the order reversed every round,
        the first round dropped; cmds[0] is the bundle."""
        times = [[] for _ in cmds]
        for i in range(runs + 1):
            order = range(len(cmds)) if i % 2 == 0 else reversed(range(len(cmds)))
            for k in order:
                t = self.time(cmds[k], k == 0)
                if i > 0:
                    times[k].append(t)
        return [statistics.median(t) for t in times]


def shown(argv, exe, tmp):
    """A command line for the report, the temporary paths shortened."""
    bundle = os.path.dirname(os.path.dirname(os.path.dirname(exe)))
    return " ".join(argv[1:]).replace(bundle, "<bundle>").replace(tmp, "<tmp>")


def stderr_note(runner):
    if not runner.bundle_stderr:
        return "nothing on stderr in %d runs" % runner.bundle_runs
    first = runner.bundle_stderr[0].strip().splitlines()
    return "stderr in %d of %d runs, first: %s" % (len(runner.bundle_stderr), runner.bundle_runs,
                                                   first[0] if first else "(blank)")


def archives_note(exe, java, args):
    launched = launch_argv(exe, args)
    bundle = ("accepted with %s" % strict_option(launched)
              if archive_used([exe] + args, launched) else "REFUSED")
    plain = "accepted with -Xshare:on" if archive_used(java, java) else "REFUSED"
    return "archives: bundle %s, java %s" % (bundle, plain)


def hello_jar(jdk, tmp):
    classes = os.path.join(tmp, "classes")
    jar = os.path.join(tmp, "hello.jar")
    subprocess.run([os.path.join(jdk, "bin", "javac"), "-d", classes,
                    os.path.join(BENCH, "Hello.java")], check=True, env=CLEAN_ENV)
    subprocess.run([os.path.join(jdk, "bin", "jar"), "--create", "--file", jar, "-C", classes, "."],
                   check=True, env=CLEAN_ENV)
    return jar


def hello(jdk, launcher, tmp, runs, jar, train):
    """Hello world from its jar; trained, the row shows what the tool does for a class path,
    which the archive of a JDK 17 records as absolute paths."""
    label = "hello, trained" if train else "hello world"
    work = os.path.join(tmp, label.replace(", ", "-").replace(" ", "-"))
    options = ["--jar", jar, "--main", "Hello", "--jvm-option", "-Xss1m",
               "--jvm-option", "-Dbench.value=x", "--arg", "a", "--arg", "b"]
    exe, notes = make_bundle(jdk, launcher, os.path.join(work, "Hello.app"),
                             options + (["--train"] if train else []), tmp)
    java = plain_java(jdk, exe, [])
    runner = Runner(tmp)
    ta, tb = runner.rotated([[exe], java], runs * 4)
    ratio = ta / tb
    clean = not runner.bundle_stderr
    ok = clean if train else ratio <= 1.0 and clean
    goal = "no goal for the time, nothing on stderr" if train else "goal <= 1.00, nothing on stderr"
    print("     %-14s bundle %8.2f ms  java %8.2f ms  ratio %5.3f  (%s: %s)"
          % (label, ta * 1e3, tb * 1e3, ratio, goal, verdict(ok)))
    print("       java %s" % shown(java, exe, tmp))
    print("       %s; %s" % (stderr_note(runner), archives_note(exe, java, [])))
    for n in notes:
        print("       tool: %s" % n)
    return ok


# Tool options of a second bundle made beside each trained row's and timed in the same rotation
# (--beside), such as an earlier default: empty for none.
BESIDE = []


def beside(jdk, launcher, work, name, options, tmp):
    """The --beside bundle of a row: its moved executable and the tool's lines, or None."""
    if not BESIDE:
        return None
    return make_bundle(jdk, launcher, os.path.join(work, "Beside", name), options + BESIDE, tmp)


def beside_note(made, times, ta):
    if made:
        sizes = [n for n in made[1] if n.startswith("sizes:")]
        print("       beside, with %s: %8.2f ms, bundle against it %5.3f; %s"
              % (" ".join(BESIDE), times[-1] * 1e3, ta / times[-1], "; ".join(sizes)))


def sample_args(work):
    """javac's arguments that compile a copy of Sample.java in work into work/out."""
    out = os.path.join(work, "out")
    os.makedirs(out)
    source = os.path.join(work, "Sample.java")
    shutil.copy2(os.path.join(BENCH, "Sample.java"), source)
    return ["-d", out, source]


def javac(jdk, launcher, tmp, runs, aot):
    work = os.path.join(tmp, "javac")
    args = sample_args(work)
    options = ["--main-module", JAVAC_MAIN, "--modules", "jdk.compiler", "--train"]
    for a in args:
        options += ["--train-arg", a]
    exe, notes = make_bundle(jdk, launcher, os.path.join(work, "Javac.app"), options, tmp)
    other = beside(jdk, launcher, work, "Javac.app", options, tmp)
    java = plain_java(jdk, exe, args)
    own_javac = [os.path.join(jdk, "bin", "javac")] + args
    runner = Runner(tmp)
    times = runner.rotated([[exe] + args, java, own_javac] + ([[other[0]] + args] if other else []), runs)
    ta, tb, tc = times[:3]
    ratio = ta / tb
    goal = 0.5 if aot else 1.05
    ok = ratio <= goal and not runner.bundle_stderr
    print("     javac          bundle %8.2f ms  java %8.2f ms  ratio %5.3f"
          "  (goal <= %.2f, nothing on stderr: %s)"
          % (ta * 1e3, tb * 1e3, ratio, goal, verdict(ok)))
    print("                    the JDK's javac %8.2f ms, bundle against it %5.3f"
          % (tc * 1e3, ta / tc))
    beside_note(other, times, ta)
    print("       java %s" % shown(java, exe, tmp))
    print("       %s; %s" % (stderr_note(runner), archives_note(exe, java, args)))
    for n in notes:
        print("       tool: %s" % n)
    return ok


GROOVY_LIB = "/usr/share/groovy/lib"
# What a script needs of Groovy's jars: the language, its parser and its bytecode writer.
GROOVY_JARS = ("groovy-[0-9]*.jar", "antlr.jar", "asm.jar", "asm-analysis.jar", "asm-commons.jar",
               "asm-tree.jar", "asm-util.jar", "commons-cli.jar")


def groovy_jars():
    jars = []
    for pattern in GROOVY_JARS:
        jars += sorted(glob.glob(os.path.join(GROOVY_LIB, pattern)))[:1]
    return jars if len(jars) == len(GROOVY_JARS) else None


def groovy(jdk, launcher, tmp, runs, jars):
    work = os.path.join(tmp, "groovy")
    os.makedirs(work)
    script = os.path.join(work, "Script.groovy")
    shutil.copy2(os.path.join(BENCH, "Script.groovy"), script)
    options = ["--main", "groovy.ui.GroovyMain", "--train", "--train-arg", script]
    for j in jars:
        options += ["--jar", j]
    exe, notes = make_bundle(jdk, launcher, os.path.join(work, "Groovy.app"), options, tmp)
    other = beside(jdk, launcher, work, "Groovy.app", options, tmp)
    java = plain_java(jdk, exe, [script])
    runner = Runner(tmp)
    times = runner.rotated([[exe, script], java] + ([[other[0], script]] if other else []), runs)
    ta, tb = times[:2]
    ratio = ta / tb
    ok = not runner.bundle_stderr
    print("     groovy         bundle %8.2f ms  java %8.2f ms  ratio %5.3f"
          "  (no goal for the time, nothing on stderr: %s)"
          % (ta * 1e3, tb * 1e3, ratio, verdict(ok)))
    beside_note(other, times, ta)
    print("       java %s" % shown(java, exe, tmp))
    print("       %s; %s" % (stderr_note(runner), archives_note(exe, java, [script])))
    for n in notes:
        print("       tool: %s" % n)
    return ok


def unzip_elsewhere(zip_file, tmp):
    """The bundle of zip_file unpacked by unzip in another time zone, in a directory of its own;
    returns its executable."""
    into = tempfile.mkdtemp(prefix="unzipped.", dir=tmp)
    subprocess.run(["unzip", "-q", zip_file, "-d", into], check=True, env=dict(CLEAN_ENV, TZ="Asia/Tokyo"))
    (app,) = [a for a in os.listdir(into) if a.endswith(".app")]
    return os.path.join(into, app, "Contents", "MacOS", app[:-len(".app")])


def window_jar(jdk, tmp):
    classes = os.path.join(tmp, "window-classes")
    jar = os.path.join(tmp, "window.jar")
    subprocess.run([os.path.join(jdk, "bin", "javac"), "-d", classes,
                    os.path.join(BENCH, "Window.java")], check=True, env=CLEAN_ENV)
    subprocess.run([os.path.join(jdk, "bin", "jar"), "--create", "--file", jar, "--main-class", "Window",
                    "-C", classes, "."], check=True, env=CLEAN_ENV)
    return jar


def handed_out(jdk, launcher, tmp, runs):
    """What a packager hands out, trained: a desktop application (Window.java, on the display)
    and a command-line one (javac on Sample.java), each started from the bundle (a moved copy)
    and from its zip unpacked elsewhere under another time zone, next to the JDK's java."""
    work = os.path.join(tmp, "handed-out")
    javac_args = sample_args(work)
    rows = [("desktop", ["--jar", window_jar(jdk, tmp), "--train"], []),
            ("command line", ["--main-module", JAVAC_MAIN, "--modules", "jdk.compiler", "--train"]
             + [o for a in javac_args for o in ("--train-arg", a)], javac_args)]
    ok = True
    for label, options, args in rows:
        name = "Desktop" if label == "desktop" else "Javac"
        zip_file = os.path.join(work, name + ".zip")
        exe, notes = make_bundle(jdk, launcher, os.path.join(work, name + ".app"),
                                 options + ["--zip", zip_file], tmp)
        unzipped = unzip_elsewhere(zip_file, tmp)
        java = plain_java(jdk, exe, args)
        runner = Runner(tmp)
        ta, tu, tb = runner.rotated([[exe] + args, [unzipped] + args, java], runs)
        used = archive_used([unzipped] + args, launch_argv(unzipped, args))
        ok = ok and used and not runner.bundle_stderr
        print("     %-14s bundle %8.2f ms  unzipped %8.2f ms  java %8.2f ms  ratios %5.3f %5.3f"
              "  (the unzipped copy's archive used, nothing on stderr: %s)"
              % (label, ta * 1e3, tu * 1e3, tb * 1e3, ta / tb, tu / tb, verdict(used and not runner.bundle_stderr)))
        print("       java %s" % shown(java, exe, tmp))
        print("       %s; %s" % (stderr_note(runner), archives_note(exe, java, args)))
        for n in notes:
            print("       tool: %s" % n)
    return ok


def load_average():
    """Other work on the machine shows in the medians; the load says how much there was."""
    return "%.1f %.1f %.1f" % os.getloadavg()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--quick", action="store_true", help="fewer runs, rougher medians")
    parser.add_argument("--tool", help="the bundle tool to measure (default: the one built here)")
    parser.add_argument("--only", choices=("hello", "javac", "groovy", "handed-out"), action="append",
                        help="measure only these rows (repeatable)")
    parser.add_argument("--beside", action="append", default=[], metavar="OPTION",
                        help="a tool option of a second bundle beside each trained javac and Groovy"
                        " bundle, timed in the same rotation (repeatable), e.g. --beside=--compress=zip-0")
    args = parser.parse_args()
    BESIDE.extend(args.beside)
    runs = 5 if args.quick else 21
    global SHIPPED_ROUNDS
    if args.quick:
        SHIPPED_ROUNDS = 1
    launcher = build_launcher()
    global TOOL
    if args.tool:
        TOOL = os.path.abspath(args.tool)
    else:
        subprocess.run(["cmake", "--build", BUILD, "--target", "bundle_tool"], check=True,
                       stdout=subprocess.DEVNULL)
    jdks = find_jdks()
    print("machine: %s, %d cores, Linux %s; load average %s"
          % (cpu_model(), os.cpu_count(), os.uname().release, load_average()))
    print("Bundles made by %s, started from a moved copy, against the full"
          % ("the bundle tool" if not args.tool else args.tool))
    print("JDK's own java with the same options and arguments")
    if not jdks:
        print("   skipped: no JDK with java, javac, jar and jlink in %s" % JDK_LIST)
        return
    results = []
    for jdk, version in jdks:
        with tempfile.TemporaryDirectory(prefix="vxbundles.") as tmp:
            tmp = os.path.realpath(tmp)
            aot = has_aot_cache(jdk)
            print("   JDK %s at %s (%s)" % (version, jdk, "AOT cache" if aot else "no AOT cache"))
            wanted = lambda row: not args.only or row in args.only  # noqa: E731
            if wanted("hello"):
                jar = hello_jar(jdk, tmp)
                results.append(("hello, Java %s" % version,
                                hello(jdk, launcher, tmp, runs, jar, False)))
            if not aot:
                # The tool refuses --train with a runtime whose archive does not survive a move.
                print("     trained rows: not made, the tool trains with Java 25 or later")
                continue
            if wanted("hello"):
                results.append(("trained hello, Java %s" % version,
                                hello(jdk, launcher, tmp, runs, jar, True)))
            if wanted("javac"):
                results.append(("javac, Java %s" % version, javac(jdk, launcher, tmp, runs, aot)))
            jars = groovy_jars()
            if jars and wanted("groovy"):
                results.append(("groovy, Java %s" % version, groovy(jdk, launcher, tmp, runs, jars)))
            if wanted("handed-out") and aot:
                if os.environ.get("DISPLAY") and shutil.which("unzip"):
                    results.append(("handed out, Java %s" % version, handed_out(jdk, launcher, tmp, runs)))
                else:
                    print("     handed out: skipped, it needs a display (xvfb-run -a) and unzip")
    print("load average at the end: %s" % load_average())
    print("summary: " + ", ".join("%s %s" % (label, verdict(ok)) for label, ok in results))


if __name__ == "__main__":
    main()
