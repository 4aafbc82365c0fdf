#!/usr/bin/env python3
"""What a user pays for a bundle: its download (zip, disk image), its disk, its start-up.

For each benchmark application (hello world, javac compiling one file, Groovy running a script
where Debian's groovy package is installed, and a desktop window where there is a display: run
under xvfb-run -a on Linux), the bundle tool built here makes, with --zip and --dmg, on the JDK 25
the build found:

  untrained            the default (modules not compressed)
  untrained, zip-6     --compress zip-6
  trained              --train, the default (modules not compressed, no base archive)
  trained, zip-6       --train --compress zip-6

and the benchmark gives each one's size on disk (after a move, `cp -pR`), zip, disk image, the
trained ones' AOT cache as it is and deflated (zlib level 6, as the zip deflates it), and checks
the goal: a trained bundle's zip and image are no larger than the untrained one's plus its
deflated cache. Then the moved bundles start in turns (the order reversed every round, the first
round dropped, medians), with one more: the trained bundle started with its cache not used
(JAVA_TOOL_OPTIONS=-XX:AOTMode=off), which, without a base archive, starts with no archive at all:
what a start costs on a machine that refuses the cache.

Run: python3 bench/downloads.py [--rounds N] [--cpus LIST] (taskset's CPU list for the starts).
"""
import argparse
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bundles import (JAVAC_MAIN, TOOL, groovy_jars, hello_jar, launcher_and_trainable_jdk,  # noqa: E402
                     load_average, sample_args, tree_size, window_jar)
from run import BENCH, CLEAN_ENV, cpu_model  # noqa: E402

VARIANTS = (("untrained", []), ("untrained, zip-6", ["--compress", "zip-6"]),
            ("trained", ["--train"]), ("trained, zip-6", ["--train", "--compress", "zip-6"]))


def deflated_size(path):
    """The file deflated as the zip deflates it (raw deflate, level 6)."""
    d = zlib.compressobj(6, zlib.DEFLATED, -15)
    n = 0
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            n += len(d.compress(block))
    return n + len(d.flush())


def make(jdk, launcher, work, name, options, cache):
    """The bundle made with --zip and --dmg, then moved; returns its executable and sizes."""
    out = os.path.join(work, "made", name + ".app")
    zip_file = os.path.join(work, name + ".zip")
    dmg = os.path.join(work, name + ".dmg")
    done = subprocess.run([TOOL, "--jdk", jdk, "--launcher", launcher] + options
                          + ["--zip", zip_file, "--dmg", dmg, out], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, env=dict(CLEAN_ENV, XDG_CACHE_HOME=cache), text=True)
    if done.returncode != 0:
        sys.exit("the bundle tool failed (exit code %d):\n%s" % (done.returncode, done.stdout))
    moved = os.path.join(work, "moved")
    os.makedirs(moved)
    subprocess.run(["cp", "-pR", out, moved], check=True)
    shutil.rmtree(os.path.dirname(out))
    app = os.path.join(moved, name + ".app")
    caches = glob.glob(os.path.join(app, "Contents", "app", "*.aot"))
    sizes = {"disk": tree_size(app), "zip": os.path.getsize(zip_file), "dmg": os.path.getsize(dmg),
             "cache": os.path.getsize(caches[0]) if caches else 0,
             "deflated cache": deflated_size(caches[0]) if caches else 0}
    dropped = [line for line in done.stdout.splitlines() if "dropped the" in line]
    return os.path.join(app, "Contents", "MacOS", name), sizes, dropped


def timed(argv, env, cpus):
    if cpus:
        argv = ["taskset", "-c", cpus] + argv
    start = time.perf_counter()
    done = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("failed with exit code %d: %s" % (done.returncode, " ".join(argv)))
    return elapsed


def row(label, name, options, training, args, jdk, launcher, tmp, rounds, cpus):
    """One application's variants; `training` are the options the trained ones get besides."""
    made = {}
    cache = os.path.join(tmp, "runtime-cache")
    for variant, extra in VARIANTS:
        work = os.path.join(tmp, name, variant.replace(", ", "-"))
        os.makedirs(work)
        made[variant] = make(jdk, launcher, work, name,
                             options + extra + (training if "--train" in extra else []), cache)
    print("   %s" % label)
    print("     %-18s %9s %9s %9s %9s %9s" % ("", "disk MB", "zip MB", "image MB", "cache MB", "deflated"))
    for variant, _ in VARIANTS:
        s = made[variant][1]
        print("     %-18s %9.1f %9.1f %9.1f %9.1f %9.1f%s"
              % (variant, s["disk"] / 1e6, s["zip"] / 1e6, s["dmg"] / 1e6, s["cache"] / 1e6,
                 s["deflated cache"] / 1e6, "  (cache dropped)" if made[variant][2] else ""))
    goals = []
    for trained, untrained in (("trained", "untrained"), ("trained, zip-6", "untrained, zip-6")):
        t, u = made[trained][1], made[untrained][1]
        for what in ("zip", "dmg"):
            bar = u[what] + t["deflated cache"]
            goals.append(t[what] <= bar)
            print("     %s %s %.1f MB against the %s one's plus its deflated cache %.1f MB: %s"
                  % (trained, what, t[what] / 1e6, untrained, bar / 1e6, "goal met" if t[what] <= bar else "GOAL MISSED"))
    starts = [(variant, [made[variant][0]] + args, CLEAN_ENV) for variant, _ in VARIANTS]
    starts.append(("trained, cache not used", [made["trained"][0]] + args,
                   dict(CLEAN_ENV, JAVA_TOOL_OPTIONS="-XX:AOTMode=off")))
    times = [[] for _ in starts]
    for i in range(rounds + 1):
        order = range(len(starts)) if i % 2 == 0 else reversed(range(len(starts)))
        for k in order:
            t = timed(starts[k][1], starts[k][2], cpus)
            if i > 0:
                times[k].append(t)
    base = statistics.median(times[0])
    for (variant, _, _), t in zip(starts, times):
        print("     start %-26s %8.1f ms  %5.3f of untrained" % (variant, statistics.median(t) * 1e3,
                                                                   statistics.median(t) / base))
    return all(goals)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("--cpus", help="taskset's CPU list for the starts")
    args = parser.parse_args()
    launcher, jdk = launcher_and_trainable_jdk()
    print("machine: %s, %d cores, Linux %s; load average %s; starts pinned to CPUs %s"
          % (cpu_model(), os.cpu_count(), os.uname().release, load_average(), args.cpus or "(none)"))
    print("downloads, disk and start-up of bundles made by the tool, JDK %s; %d rounds of starts" % (jdk, args.rounds))
    ok = True
    with tempfile.TemporaryDirectory(prefix="vxdownloads.") as tmp:
        tmp = os.path.realpath(tmp)
        inputs = os.path.join(tmp, "inputs")
        os.makedirs(inputs)
        table = [("hello world", "Hello", ["--jar", hello_jar(jdk, inputs), "--main", "Hello"], [], [])]
        javac_args = sample_args(inputs)
        table.append(("javac", "Javac", ["--main-module", JAVAC_MAIN, "--modules", "jdk.compiler"],
                      [o for a in javac_args for o in ("--train-arg", a)], javac_args))
        jars = groovy_jars()
        if jars:
            script = os.path.join(inputs, "Script.groovy")
            shutil.copy2(os.path.join(BENCH, "Script.groovy"), script)
            table.append(("groovy", "Groovy", ["--main", "groovy.ui.GroovyMain"] + [o for j in jars for o in ("--jar", j)],
                          ["--train-arg", script], [script]))
        if os.environ.get("DISPLAY"):
            table.append(("desktop window", "Desktop", ["--jar", window_jar(jdk, inputs)], [], []))
        for label, name, options, training, run_args in table:
            ok = row(label, name, options, training, run_args, jdk, launcher, tmp, args.rounds, args.cpus) and ok
    print("load average at the end: %s" % load_average())
    print("summary: %s" % ("goal met" if ok else "GOAL MISSED"))


if __name__ == "__main__":
    main()
