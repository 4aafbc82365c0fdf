// Processes: a child's time bound holds whatever it does with its output and counts from its
// being up where it is given so, what it starts is ended with it (in a session of its own or
// orphaned too), its log is bounded, and an interrupted wait keeps the thread interrupted.
package vornalix.bundle.process;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.TempDir;

final class ProcessesTest {
    private ProcessesTest() {}

    /** A sleep that no other process here runs: its length names it. */
    private static String sleep(int n) {
        return "100." + ProcessHandle.current().pid() + n;
    }

    private static boolean running(String sleep) {
        return ProcessHandle.allProcesses().anyMatch(h -> h.isAlive()
                && h.info().arguments().map(a -> List.of(a).contains(sleep)).orElse(false)
                && !h.info().command().orElse("").endsWith("/sh"));
    }

    public static void main(String[] args) throws Exception {
        try (TempDir tmp = new TempDir()) {
            // First: before this JVM ran any child, when a mark made of the process id and a
            // count would be the one below, as a run of another PID namespace with this pid has.
            Check.run("a process carrying another run's mark is never touched", () -> {
                String s = sleep(8);
                ProcessBuilder other = new ProcessBuilder("sleep", s);
                other.environment().put(Processes.RUN_VARIABLE, ProcessHandle.current().pid() + ".1");
                Process p = other.start();
                try {
                    Processes.run(List.of("/bin/sh", "-c", "exit 0"), null, tmp.resolve("mark.log"), null, 60);
                    Processes.outputOf(List.of("/bin/sh", "-c", "echo"));
                    Check.isTrue(p.isAlive(), "the other run's process lives on");
                } finally {
                    p.destroyForcibly().waitFor();
                }
            });
            Check.run("children that clear their environment and leave do not outlive the run", () -> {
                if (Reaper.PATH == null) {
                    System.out.println("clearing children: skipped, no child keeper on this system");
                    return;
                }
                // Each one double-forks, leaves the session, and one ignores SIGTERM too; the
                // command exits once both are up.
                String cleared = sleep(9);
                String unset = sleep(10);
                Path up = tmp.resolve("up");
                String script = "env -i /bin/sh -c '(setsid /bin/sh -c \"trap \\\"\\\" TERM; sleep " + cleared
                        + " & echo a >> " + up + "; wait\" &)'; env -u " + Processes.RUN_VARIABLE + " /bin/sh -c"
                        + " '(nohup setsid sleep " + unset + " >/dev/null 2>&1 & echo b >> " + up + ")';"
                        + " while [ \"$(wc -l < " + up + " 2>/dev/null)\" != 2 ]; do sleep 0.01; done";
                for (String run : List.of("run", "runFor")) {
                    Files.deleteIfExists(up);
                    Processes.Result r = run.equals("run")
                            ? Processes.run(List.of("/bin/sh", "-c", script), tmp.path, tmp.resolve("c.log"), null, 60)
                            : Processes.runFor(List.of("/bin/sh", "-c", script + "; sleep " + sleep(11)), tmp.path,
                                    tmp.resolve("c.log"), null, Map.of(), 60, 60, () -> true,
                                    () -> Files.exists(up) && Logs.lines(up).size() == 2);
                    Check.isTrue(!r.timedOut(), run + ": " + r);
                    Check.isTrue(!running(cleared), run + ": one of env -i, setsid, ignoring SIGTERM is ended");
                    Check.isTrue(!running(unset), run + ": one of env -u, nohup, setsid is ended");
                }
            });
            Check.run("a child ended by a signal is told from one that exits", () -> {
                Processes.Result killed = Processes.run(List.of("/bin/sh", "-c", "kill -KILL $$"), null,
                        tmp.resolve("k.log"), null, 60);
                Processes.Result exited = Processes.run(List.of("/bin/sh", "-c", "exit 143"), null,
                        tmp.resolve("e.log"), null, 60);
                Check.eq("exit status 143, as a JVM ends when it is sent SIGTERM", exited.ending(), "exit 143");
                Check.isTrue(!exited.exited(), "143 is no status of an application's own");
                if (Reaper.PATH == null) {
                    System.out.println("signals: skipped, no child keeper on this system");
                    return;
                }
                Check.eq("ended by SIGKILL", killed.ending(), "SIGKILL");
                Check.isTrue(!killed.exited(), "not exited");
            });
            Check.run("the bound holds while the child holds its output open", () -> {
                String s = sleep(1);
                Check.eq(null, Processes.outputOf(List.of("/bin/sh", "-c", "echo early; exec sleep " + s), 1),
                        "a child that outlasts the bound");
                Check.isTrue(!running(s), "it is ended");
            });
            Check.run("a child's own child keeps the output open after the child exits", () -> {
                String s = sleep(2);
                Check.eq("hi", Processes.outputOf(List.of("/bin/sh", "-c", "echo hi; sleep " + s + " &")),
                        "the output, once the child exits");
                Check.isTrue(!running(s), "what it left running is ended");
            });
            Check.run("what a run starts is ended with it", () -> {
                String alone = sleep(3);
                String orphan = sleep(4);
                String direct = sleep(5);
                Path log = tmp.resolve("run.log");
                Processes.Result r = Processes.run(List.of("/bin/sh", "-c", "setsid sleep " + alone
                        + " & (sleep " + orphan + " &) ; sleep " + direct + " & echo out; echo the reason >&2; exit 3"),
                        tmp.path, log, null, 60);
                Check.eq(3, r.exitCode(), "exit status");
                Check.eq("the reason", r.lastError(), "the last line of standard error");
                Check.isTrue(!running(alone), "a child in a session of its own is ended");
                Check.isTrue(!running(orphan), "an orphan is ended");
                Check.isTrue(!running(direct), "a child is ended");
            });
            Check.run("a child's output is bounded", () -> {
                Path log = tmp.resolve("big.log");
                Processes.Result r = Processes.run(List.of("/bin/sh", "-c", "head -c 50000000 /dev/zero"), null, log,
                        null, 60);
                Check.eq(0, r.exitCode(), "exit status");
                long size = Files.size(log);
                Check.isTrue(size <= Processes.LOG_HEAD + Processes.LOG_TAIL + 100, "log of " + size + " bytes");
                Check.isTrue(String.join("\n", Logs.lines(log)).contains("bytes left out]"), "what was left out");
            });
            Check.run("a run ended after a time counts it from its being up", () -> {
                // Up only after a longer time than the run is given, and ended by SIGTERM.
                Path state = tmp.resolve("state");
                Path up = tmp.resolve("up");
                Processes.Result r = Processes.runFor(List.of("/bin/sh", "-c", "trap 'cp \"$0\" \"$0.at-term\"; exit 0' TERM;"
                        + " echo starting > \"$0\"; sleep 2 & wait $!; echo up > \"$1\"; echo up > \"$0\";"
                        + " sleep " + sleep(7) + " & wait $!", state.toString(), up.toString()),
                        tmp.path, tmp.resolve("for.log"), null, Map.of(), 1, 60, Logs.holds(up, "up"), () -> false);
                Check.isTrue(r.stopped() && !r.timedOut(), "ended by SIGTERM");
                Check.eq(0, r.exitCode(), "exit status");
                Check.eq(List.of("up"), Logs.lines(tmp.resolve("state.at-term")), "its state at SIGTERM");
                Check.isTrue(!running(sleep(7)), "what it started is ended");
            });
            Check.run("an interrupted wait ends the child and keeps the interrupt", () -> {
                String s = sleep(6);
                Thread.currentThread().interrupt();
                Check.fails(BundleException.class, "interrupted", "the run",
                        () -> Processes.run(List.of("sleep", s), null, tmp.resolve("i.log"), null, Map.of(), 60));
                Check.isTrue(Thread.interrupted(), "still interrupted");
                Check.isTrue(!running(s), "the child is ended");
                Thread.currentThread().interrupt();
                Check.eq(null, Processes.outputOf(List.of("/bin/sleep", s)), "outputOf");
                Check.isTrue(Thread.interrupted(), "still interrupted after outputOf");
            });
        }
        Check.done();
    }
}
