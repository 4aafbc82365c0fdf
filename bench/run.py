#!/usr/bin/env python3
"""Start-up benchmarks of the launcher, each figure a ratio of two things measured side by side.

1. The launcher's own cost: the launcher in a bundle with a typical configuration and a runtime
   library whose JLI_Launch returns at once, against a minimal C program that only loads the same
   library and calls JLI_Launch. Instructions (callgrind), peak resident memory, wall time.
2. Scaling: configurations of 1,000, 10,000 and 100,000 property lines, one value of several
   megabytes holding 50,000 macro names, and megabyte values that grow in the macro expansion
   until they settle or are stopped.
3. A sample Java application started through the launcher from a bundle, against the same
   application started with that runtime's own java and the same options.

Run from anywhere in a clone: python3 bench/run.py [--quick]. It builds what it needs under
build/bench and needs cmake, ninja, a C and C++ compiler, valgrind and a JDK. Medians of several
runs, A and B alternated.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BENCH = os.path.join(ROOT, "bench")
BUILD = os.path.join(ROOT, "build", "bench")
# The JDKs the build found, written when it is configured.
JDK_LIST = os.path.join(BUILD, "jdks.txt")


def scrubbed_variables():
    """What the bundle tool keeps from every process it starts, from the tool's own list."""
    path = os.path.join(ROOT, "tools", "bundle", "resources", "vornalix", "bundle",
                        "scrubbed-variables")
    with open(path, encoding="utf-8") as f:
        return [l.strip() for l in f if l.strip() and not l.startswith("#")]


# Variables that would change what the launcher or a Java runtime does: those, and the library
# paths of the launcher and of a Linux runtime.
CLEAN_ENV = {k: v for k, v in os.environ.items()
             if k not in scrubbed_variables() + ["DYLD_LIBRARY_PATH", "LD_LIBRARY_PATH"]}

TYPICAL_CFG = """[Application]
app.classpath=$APPDIR/app.jar
app.classpath=$APPDIR/lib/dep1.jar
app.classpath=$APPDIR/lib/dep2.jar
app.mainclass=com.example.app.Main
app.version=1.0.0
; memory and system properties
[JavaOptions]
java-options=-Xms64m
java-options=-Xmx512m
java-options=-Dapp.home=$ROOTDIR
java-options=-Dfile.encoding=UTF-8
[ArgOptions]
arguments=--config
arguments=$APPDIR/app.properties
"""


def run(cmd, **kw):
    subprocess.run(cmd, check=True, **kw)


def build_launcher():
    """The launcher from this clone, in the build the default preset makes, without the tests."""
    run(["cmake", "-S", ROOT, "-B", BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
         "-DVX_BUILD_TESTS=OFF"], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", BUILD, "--target", "launcher"], stdout=subprocess.DEVNULL)
    return os.path.join(BUILD, "src", "launcher")


def build(tmp):
    """The launcher from this clone, the minimal C program and the runtime stand-ins."""
    tools = {"launcher": build_launcher()}
    tools["minimal"] = os.path.join(tmp, "minimal_launch")
    run(["cc", "-O2", "-o", tools["minimal"], os.path.join(BENCH, "minimal_launch.c"), "-ldl"])
    tools["stub"] = os.path.join(tmp, "libstub_jli.so")
    run(["cc", "-O2", "-shared", "-fPIC", "-o", tools["stub"], os.path.join(BENCH, "stub_jli.c")])
    # Measures the peak memory of the program it starts; a Python parent would count its own.
    tools["peak_rss"] = os.path.join(tmp, "peak_rss")
    run(["cc", "-O2", "-static", "-o", tools["peak_rss"], os.path.join(BENCH, "peak_rss.c")])
    # The test suite's stand-in is C++ and loads the shared C++ runtime.
    tools["standin"] = os.path.join(tmp, "libstandin_jli.so")
    run(["c++", "-O2", "-shared", "-fPIC", "-o", tools["standin"],
         os.path.join(ROOT, "test", "support", "StandinJli.cpp"), "-ldl"])
    return tools


def make_bundle(parent, name, cfg, launcher, jli):
    """parent/name.app with the launcher, its configuration and `jli` as the runtime library."""
    root = os.path.join(parent, name + ".app")
    exe = os.path.join(root, "Contents", "MacOS", name)
    lib = os.path.join(root, "Contents", "runtime", "Contents", "Home", "lib", "libjli.dylib")
    for d in (os.path.dirname(exe), os.path.join(root, "Contents", "app"), os.path.dirname(lib)):
        os.makedirs(d, exist_ok=True)
    with open(launcher, "rb") as src, open(exe, "wb") as dst:
        dst.write(src.read())
    os.chmod(exe, 0o755)
    with open(os.path.join(root, "Contents", "app", name + ".cfg"), "wb") as f:
        f.write(cfg.encode() if isinstance(cfg, str) else cfg)
    os.symlink(jli, lib)
    return exe


def spawn(argv, env=None, stderr=os.devnull):
    """Exit code, wall seconds and rusage of one run, its standard output discarded and its
    standard error written to the file `stderr`."""
    actions = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
               (os.POSIX_SPAWN_OPEN, 2, stderr, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, env or CLEAN_ENV, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    return os.waitstatus_to_exitcode(status), elapsed, usage


def checked(argv, env=None):
    code, elapsed, _ = spawn(argv, env)
    if code != 0:
        sys.exit("failed with exit code %d: %s" % (code, " ".join(argv)[:300]))
    return elapsed


def peak_rss(tools, argv, code=0):
    """Peak resident kB of one run, measured by a small static parent; the run must end with `code`."""
    done = subprocess.run([tools["peak_rss"]] + argv, env=CLEAN_ENV, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)
    if done.returncode != code:
        sys.exit("exit code %d, not %d: %s" % (done.returncode, code, " ".join(argv)[:300]))
    return int(done.stdout.split()[-1])


def instructions(argv, tmp):
    """Instructions of one run, counted by callgrind (the same on every run)."""
    out = os.path.join(tmp, "callgrind.out")
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + argv,
                   check=True, env=CLEAN_ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1])
    sys.exit("no instruction count in " + out)


def alternated(a, b, runs, measure):
    """Medians of measure(a) and measure(b), taken in turns, the first run of each dropped."""
    ma, mb = [], []
    measure(a)
    measure(b)
    for i in range(runs):
        if i % 2 == 0:
            ma.append(measure(a))
            mb.append(measure(b))
        else:
            mb.append(measure(b))
            ma.append(measure(a))
    return statistics.median(ma), statistics.median(mb)


def verdict(ok):
    return "goal met" if ok else "GOAL MISSED"


def own_cost(tools, tmp, runs):
    print("1. The launcher's own cost: typical 15-line configuration, runtime returning 0 at once")
    print("   against a C program that only loads the same library and calls JLI_Launch")
    results = {}
    for label, jli in (("C stub runtime", tools["stub"]),
                       ("test stand-in runtime (C++, loads the shared C++ runtime)",
                        tools["standin"])):
        exe = make_bundle(os.path.join(tmp, "own-" + os.path.basename(jli)), "Bench",
                          TYPICAL_CFG, tools["launcher"], jli)
        a = [exe]
        b = [tools["minimal"], jli, exe]
        ia, ib = alternated(a, b, 3, lambda argv: instructions(argv, tmp))
        ra, rb = alternated(a, b, runs, lambda argv: peak_rss(tools, argv))
        ta, tb = alternated(a, b, runs * 3, checked)
        print("   with the %s:" % label)
        print("     instructions  launcher %11d  minimal %11d  ratio %5.2f  (goal <= 2.00: %s)"
              % (ia, ib, ia / ib, verdict(ia <= 2 * ib)))
        print("     peak RSS kB   launcher %11d  minimal %11d  ratio %5.2f  (goal <= 1.50: %s)"
              % (ra, rb, ra / rb, verdict(ra <= 1.5 * rb)))
        print("     wall ms       launcher %11.3f  minimal %11.3f  ratio %5.2f"
              % (ta * 1e3, tb * 1e3, ta / tb))
        results[label] = (ia <= 2 * ib, ra <= 1.5 * rb)
    return results["C stub runtime"]


def property_lines(n):
    return "[JavaOptions]\n" + "".join("java-options=-Dbench.p%d=value%d\n" % (i, i)
                                       for i in range(n))


def scaling(tools, tmp, runs):
    print("2. Scaling (C stub runtime): instructions and median wall time of the whole launch")
    rows = {}
    for n in (1000, 10000, 100000):
        exe = make_bundle(os.path.join(tmp, "lines%d" % n), "Bench", property_lines(n),
                          tools["launcher"], tools["stub"])
        count = instructions([exe], tmp)
        wall = statistics.median(checked([exe]) for _ in range(runs))
        rows[n] = (count, wall)
        print("   %6d property lines   instructions %13d   wall %9.2f ms" % (n, count, wall * 1e3))
    for small, big in ((1000, 10000), (10000, 100000)):
        ri = rows[big][0] / rows[small][0]
        rw = rows[big][1] / rows[small][1]
        print("   %d / %d lines: instructions x%.2f, wall x%.2f%s"
              % (big, small, ri, rw,
                 "  (goal <= 12: %s)" % verdict(max(ri, rw) <= 12) if big == 100000 else ""))

    # One value of several megabytes: 50,000 macro names, and the same bytes without them.
    names = ("$APPDIR", "$BINDIR", "$ROOTDIR")
    pieces = ["%s/%s.jar:" % (names[i % 3], "m" * 64) for i in range(50000)]
    with_macros = "".join(pieces)
    without = "".join(p.replace("$", "_") for p in pieces)
    timed = {}
    for label, value in (("with 50,000 macro names", with_macros), ("without macro names", without)):
        exe = make_bundle(os.path.join(tmp, "macro-" + label.split()[0]), "Bench",
                          "[Application]\napp.classpath=" + value + "\napp.mainclass=a.Main\n",
                          tools["launcher"], tools["stub"])
        count = instructions([exe], tmp)
        wall = statistics.median(checked([exe]) for _ in range(runs))
        timed[label] = (count, wall)
        print("   one %.1f MB value %-24s instructions %13d   wall %9.2f ms"
              % (len(value) / 1e6, label, count, wall * 1e3))
    a, b = timed["with 50,000 macro names"], timed["without macro names"]
    print("   macro names against none: instructions x%.2f, wall x%.2f" % (a[0] / b[0], a[1] / b[1]))
    return max(rows[100000][0] / rows[10000][0], rows[100000][1] / rows[10000][1]) <= 12


def late_macros(tools, tmp, runs):
    """Megabyte values whose expansion settles only after growing, or never settles."""
    print("   values of a megabyte that grow in the expansion, in a bundle 200 bytes deeper;")
    print("   median wall time and peak memory until the launch (exit 0) or its one line (exit 1)")
    deep = "p" * 200
    names = "$APPDIR" * ((1 << 20) // 7)
    cases = (
        ("settles in one pass at 35 MB", deep, names, 0),
        ("grows 35 MB on every pass", deep + "/$APPDIR", names, 1),
        ("doubles on every pass", deep + "/$ROOTDIR$ROOTDIR", "$ROOTDIR/" + "x" * (1 << 20), 1),
        ("grows 250 bytes on every pass", deep + "/$ROOTDIR", "x" * (1 << 20) + "$ROOTDIR", 1),
    )
    ok = True
    for label, parent, value, code in cases:
        exe = make_bundle(os.path.join(tmp, "late", label.split()[0] + label.split()[1], parent),
                          "Bench", "[Application]\napp.mainclass=a.Main\n[ArgOptions]\narguments="
                          + value + "\n", tools["launcher"], tools["stub"])
        walls = []
        for _ in range(runs):
            got, elapsed, _ = spawn([exe])
            if got != code:
                sys.exit("exit code %d, not %d: %s" % (got, code, label))
            walls.append(elapsed)
        wall = statistics.median(walls)
        rss = peak_rss(tools, [exe], code)
        ok = ok and wall < 1
        print("   %-30s exit %d   wall %9.2f ms   peak RSS kB %9d  (goal < 1 s: %s)"
              % (label, code, wall * 1e3, rss, verdict(wall < 1)))
    return ok


def build_jdks(with_feature=False):
    """The JDKs the build under BUILD found when it was configured (cmake/VornalixJdk.cmake), in
    the order it prefers them: (home, the set of its tools among java, javac, jar and jlink), and
    first its feature version with with_feature."""
    try:
        with open(JDK_LIST, encoding="utf-8") as f:
            lines = [l.rstrip("\n").split("\t", 2) for l in f if l.strip() and not l.startswith("#")]
    except FileNotFoundError:
        sys.exit("no list of JDKs at %s: configure the build under %s first" % (JDK_LIST, BUILD))
    if with_feature:
        return [(int(feature), home, set(tools.split())) for feature, tools, home in lines]
    return [(home, set(tools.split())) for _, tools, home in lines]


def find_jdk():
    for home, tools in build_jdks():
        if {"java", "javac", "jar"} <= tools and os.path.exists(os.path.join(home, "lib/libjli.so")):
            return home
    return None


def real_java(tools, tmp, runs):
    jdk = find_jdk()
    print("3. A sample Java application: through the launcher from a bundle, against the runtime's")
    print("   own java with the same options")
    if not jdk:
        print("   skipped: no JDK with java, javac, jar and lib/libjli.so in %s" % JDK_LIST)
        return None
    classes = os.path.join(tmp, "classes")
    run([os.path.join(jdk, "bin", "javac"), "-d", classes, os.path.join(BENCH, "Hello.java")])
    cfg = ("[Application]\napp.classpath=$APPDIR/hello.jar\napp.mainclass=Hello\n"
           "[JavaOptions]\njava-options=-Xss1m\njava-options=-Dbench.value=x\n"
           "[ArgOptions]\narguments=a\narguments=b\n")
    exe = make_bundle(os.path.join(tmp, "java"), "Hello", cfg, tools["launcher"],
                      os.path.join(jdk, "lib", "libjli.so"))
    jar = os.path.join(os.path.dirname(os.path.dirname(exe)), "app", "hello.jar")
    run([os.path.join(jdk, "bin", "jar"), "--create", "--file", jar, "-C", classes, "."])
    java = [os.path.join(jdk, "bin", "java"), "-classpath", jar, "-Xss1m", "-Dbench.value=x",
            "-Dvornalix.app-path=" + exe, "Hello", "a", "b"]
    ta, tb = alternated([exe], java, runs * 2, checked)
    ratio = ta / tb
    print("   runtime %s" % jdk)
    print("   wall ms       launcher %11.2f  java    %11.2f  ratio %5.3f  (goal within 2%%: %s)"
          % (ta * 1e3, tb * 1e3, ratio, verdict(abs(ratio - 1) <= 0.02)))
    return abs(ratio - 1) <= 0.02


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown processor"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--quick", action="store_true", help="fewer runs, rougher medians")
    args = parser.parse_args()
    runs = 5 if args.quick else 21
    with tempfile.TemporaryDirectory(prefix="vxbench.") as tmp:
        tools = build(tmp)
        print("machine: %s, %d cores, Linux %s" % (cpu_model(), os.cpu_count(), os.uname().release))
        instructions_ok, memory_ok = own_cost(tools, tmp, runs)
        scaling_ok = scaling(tools, tmp, max(3, runs // 4))
        late_ok = late_macros(tools, tmp, max(3, runs // 4))
        java_ok = real_java(tools, tmp, runs)
        print("summary: instructions %s, peak memory %s, scaling %s, growing macros %s, "
              "real application %s"
              % (verdict(instructions_ok), verdict(memory_ok), verdict(scaling_ok),
                 verdict(late_ok), "skipped" if java_ok is None else verdict(java_ok)))


if __name__ == "__main__":
    main()
