#!/usr/bin/env python3
"""The JIT's threads for trained bundles: start-up and steady state on 4 and on 2 cores.

Trained bundles made by the tool built here (JDK 25, AOT cache), each also made with a compiler
option given by --jvm-option:

  default                   the JVM's own choice of compiler threads
  -XX:CICompilerCount=2     one C1 and one C2 thread
  -XX:TieredStopAtLevel=1   C1 only

Start-up: javac compiling one file (trained on it) and, where there is a display (xvfb-run -a on
Linux), a desktop window (Window.java), every run pinned by taskset to the first 4, then the first
2 CPUs; variants in turns, the order reversed every round, the first round dropped, medians.
Steady state: Steady.java in a trained bundle for SECS seconds (rounds per second, median of the
rounds), pinned the same way: what a setting costs once the program runs.

Run: python3 bench/compilers.py [--rounds N] [--steady SECS]
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bundles import (JAVAC_MAIN, TOOL, launcher_and_trainable_jdk, load_average, sample_args,  # noqa: E402
                     window_jar)
from run import BENCH, CLEAN_ENV, cpu_model  # noqa: E402

VARIANTS = (("default", []), ("CICompilerCount=2", ["-XX:CICompilerCount=2"]),
            ("C1 only", ["-XX:TieredStopAtLevel=1"]))
CPUS = (("4 cores", "0-3"), ("2 cores", "0-1"))


def make(jdk, launcher, out, options, cache):
    done = subprocess.run([TOOL, "--jdk", jdk, "--launcher", launcher] + options + [out],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          env=dict(CLEAN_ENV, XDG_CACHE_HOME=cache), text=True)
    if done.returncode != 0 or "trained: AOT cache" not in done.stdout:
        sys.exit("the bundle tool failed or did not keep the cache (exit code %d):\n%s"
                 % (done.returncode, done.stdout))
    name = os.path.basename(out)[:-len(".app")]
    return os.path.join(out, "Contents", "MacOS", name)


def pinned(cpus, argv):
    return ["taskset", "-c", cpus] + argv


def startups(exes, args, cpus, rounds):
    times = [[] for _ in exes]
    for i in range(rounds + 1):
        order = range(len(exes)) if i % 2 == 0 else reversed(range(len(exes)))
        for k in order:
            start = time.perf_counter()
            done = subprocess.run(pinned(cpus, [exes[k]] + args), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, env=CLEAN_ENV)
            if done.returncode != 0:
                sys.exit("failed: %s" % exes[k])
            if i > 0:
                times[k].append(time.perf_counter() - start)
    return [statistics.median(t) for t in times]


def steady(exes, cpus, seconds, rounds):
    rates = [[] for _ in exes]
    for i in range(rounds):
        order = range(len(exes)) if i % 2 == 0 else reversed(range(len(exes)))
        for k in order:
            out = subprocess.run(pinned(cpus, [exes[k], str(seconds)]), stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, env=CLEAN_ENV, text=True).stdout
            m = re.search(r"rounds per second (\d+)", out)
            if not m:
                sys.exit("no rate from %s: %s" % (exes[k], out))
            rates[k].append(int(m.group(1)))
    return [statistics.median(r) for r in rates]


def compiled_jar(jdk, tmp, source, main):
    classes = os.path.join(tmp, main + "-classes")
    jar = os.path.join(tmp, main.lower() + ".jar")
    subprocess.run([os.path.join(jdk, "bin", "javac"), "-d", classes, os.path.join(BENCH, source)],
                   check=True, env=CLEAN_ENV)
    subprocess.run([os.path.join(jdk, "bin", "jar"), "--create", "--file", jar, "--main-class", main,
                    "-C", classes, "."], check=True, env=CLEAN_ENV)
    return jar


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--steady", type=int, default=5, help="seconds of each steady-state run")
    args = parser.parse_args()
    launcher, jdk = launcher_and_trainable_jdk()
    print("machine: %s, %d cores, Linux %s; load average %s"
          % (cpu_model(), os.cpu_count(), os.uname().release, load_average()))
    print("compiler threads of trained bundles, JDK %s; %d rounds of starts, steady state %d s x 3"
          % (jdk, args.rounds, args.steady))
    with tempfile.TemporaryDirectory(prefix="vxcompilers.") as tmp:
        tmp = os.path.realpath(tmp)
        cache = os.path.join(tmp, "cache")
        work = os.path.join(tmp, "inputs")
        os.makedirs(work)
        javac_args = sample_args(work)
        apps = [("javac", ["--main-module", JAVAC_MAIN, "--modules", "jdk.compiler", "--train"]
                 + [o for a in javac_args for o in ("--train-arg", a)], javac_args)]
        if os.environ.get("DISPLAY"):
            apps.append(("desktop window", ["--jar", window_jar(jdk, work), "--train"], []))
        steady_jar = compiled_jar(jdk, work, "Steady.java", "Steady")
        apps.append(("steady state", ["--jar", steady_jar, "--train", "--train-arg", "1"], None))
        made = {}
        for label, options, _ in apps:
            for variant, flags in VARIANTS:
                extra = [o for f in flags for o in ("--jvm-option", f)]
                out = os.path.join(tmp, "%s-%s" % (label.replace(" ", "-"), variant.replace("=", "")), "App.app")
                made[(label, variant)] = make(jdk, launcher, out, options + extra, cache)
        print("   %-16s %-8s" % ("", "") + "".join("%22s" % v for v, _ in VARIANTS))
        for label, _, run_args in apps:
            for cores, cpus in CPUS:
                exes = [made[(label, v)] for v, _ in VARIANTS]
                if run_args is None:
                    rates = steady(exes, cpus, args.steady, 3)
                    print("   %-16s %-8s" % (label, cores) + "".join(
                        "%13d r/s %5.3f" % (r, r / rates[0]) for r in rates))
                else:
                    times = startups(exes, run_args, cpus, args.rounds)
                    print("   %-16s %-8s" % (label, cores) + "".join(
                        "%13.1f ms %5.3f" % (t * 1e3, t / times[0]) for t in times))
    print("load average at the end: %s" % load_average())


if __name__ == "__main__":
    main()
