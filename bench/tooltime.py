#!/usr/bin/env python3
"""The bundle tool's own time: a first build and an unchanged rebuild, phase by phase.

Three benchmark bundles, each with --zip and --dmg, made by the tool built here and (--against
PATH) by another tool, an earlier one, in turns:

1. hello world (Hello.java in a jar), not trained;
2. javac compiling one file, trained on it (--main-module jdk.compiler/com.sun.tools.javac.Main
   --modules jdk.compiler --train, as bench/bundles.py makes it);
3. a desktop application (Window.java: a window, then it exits), trained; it needs a display
   (run the script under xvfb-run -a on Linux), else this row is left out.

A first build starts from an empty cache of runtimes (XDG_CACHE_HOME a fresh directory) and no
bundle; the rebuild makes the same bundle again with the same inputs, replacing it (--force), with
the cache the first build left. Each round makes every row with every tool, the order of the tools
reversed every round; each figure is a median over the rounds. The phases are the times the tool
prints at the end of its lines (runtime, signing, training, zip, disk image); "rest" is the wall
time of the run less those.

Run: python3 bench/tooltime.py [--rounds N] [--against TOOL] [--cpus LIST] (taskset's list, e.g.
0-3, to pin every run to those cores). It uses the JDK 25 the build found (an AOT cache is what
training makes there).
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bundles import (JAVAC_MAIN, TOOL, hello_jar, launcher_and_trainable_jdk, load_average,  # noqa: E402
                     sample_args, window_jar)
from run import CLEAN_ENV, cpu_model  # noqa: E402

PHASES = (("runtime", r"^runtime: "), ("sign", r"^(signed as|not signed)"), ("train", r"^(trained|dropped|not trained)"),
          ("zip", r"^zip: "), ("dmg", r"^(made the disk image |disk image: )"))
TIME = re.compile(r" \(([0-9]+\.[0-9]) s\)$")


def phases(out):
    """The phase times the tool printed, by phase, in seconds."""
    found = {}
    for line in out.splitlines():
        if not line.startswith("vornalix-bundle: "):
            continue
        text = line[len("vornalix-bundle: "):]
        m = TIME.search(text)
        for name, pattern in PHASES:
            if m and re.match(pattern, text):
                found[name] = found.get(name, 0.0) + float(m.group(1))
    return found


def build(tool, jdk, launcher, options, out, cache, cpus, env_extra):
    argv = [tool, "--jdk", jdk, "--launcher", launcher] + options + [
        "--zip", out[:-len(".app")] + ".zip", "--dmg", out[:-len(".app")] + ".dmg", "--force", out]
    if cpus:
        argv = ["taskset", "-c", cpus] + argv
    env = dict(CLEAN_ENV, XDG_CACHE_HOME=cache, **env_extra)
    start = time.perf_counter()
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, text=True)
    wall = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("the tool failed (exit code %d): %s\n%s" % (done.returncode, " ".join(argv), done.stdout))
    found = phases(done.stdout)
    found["rest"] = max(0.0, wall - sum(found.values()))
    found["total"] = wall
    reused = "kept from an earlier run" in done.stdout
    return found, reused


def rows(jdk, tmp):
    work = os.path.join(tmp, "inputs")
    os.makedirs(work)
    made = [("hello world", "Hello", ["--jar", hello_jar(jdk, work), "--main", "Hello"])]
    javac_args = sample_args(work)
    made.append(("javac, trained", "Javac", ["--main-module", JAVAC_MAIN, "--modules", "jdk.compiler", "--train"]
                 + [o for a in javac_args for o in ("--train-arg", a)]))
    if os.environ.get("DISPLAY"):
        made.append(("desktop, trained", "Desktop", ["--jar", window_jar(jdk, work), "--train"]))
    return made


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--against", help="another bundle tool, made in the same rounds")
    parser.add_argument("--cpus", help="taskset's CPU list for every run of a tool")
    args = parser.parse_args()
    launcher, jdk = launcher_and_trainable_jdk()
    tools = [("this tool", TOOL)] + ([("against", os.path.abspath(args.against))] if args.against else [])
    print("machine: %s, %d cores, Linux %s; load average %s; runs pinned to CPUs %s"
          % (cpu_model(), os.cpu_count(), os.uname().release, load_average(), args.cpus or "(none)"))
    print("the bundle tool's own time, JDK %s, median of %d rounds, seconds" % (jdk, args.rounds))
    with tempfile.TemporaryDirectory(prefix="vxtooltime.") as tmp:
        tmp = os.path.realpath(tmp)
        table = rows(jdk, tmp)
        times = {}
        for r in range(args.rounds):
            order = tools if r % 2 == 0 else list(reversed(tools))
            for label, name, options in table:
                for tool_label, tool in order:
                    where = os.path.join(tmp, "%s-%d-%s" % (name, r, "a" if tool == TOOL else "b"))
                    os.makedirs(where)
                    cache = os.path.join(where, "cache")
                    out = os.path.join(where, "out", name + ".app")
                    for kind in ("first build", "rebuild"):
                        found, reused = build(tool, jdk, launcher, options, out, cache, args.cpus, {})
                        times.setdefault((label, tool_label, kind), []).append(found)
                        if kind == "rebuild" and tool == TOOL and not reused:
                            print("   note: %s rebuilt its runtime" % label)
                    shutil.rmtree(where)
        names = ["runtime", "sign", "train", "zip", "dmg", "rest", "total"]
        print("   %-18s %-10s %-12s" % ("bundle", "tool", "build") + "".join("%9s" % n for n in names))
        for label, _, _ in table:
            for tool_label, _ in tools:
                for kind in ("first build", "rebuild"):
                    runs = times[(label, tool_label, kind)]
                    print("   %-18s %-10s %-12s" % (label, tool_label, kind)
                          + "".join("%9.1f" % statistics.median(r.get(n, 0.0) for r in runs) for n in names))
    print("load average at the end: %s" % load_average())


if __name__ == "__main__":
    main()
