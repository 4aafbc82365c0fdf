// Child processes: a cleaned environment, output to a log, a time bound, and none left running.
package vornalix.bundle;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.Optional;
import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.TimeUnit;
import java.util.function.BooleanSupplier;

final class Processes {
    /**
     * What changes how a JVM starts or what the launcher prints: never passed to a child. The list
     * is tools/bundle/scrubbed-variables, which the build puts into the jar.
     */
    static final List<String> SCRUBBED = BuildFacts.lines("scrubbed-variables");

    /** How long a child may take to end after SIGTERM before it is killed. */
    private static final long GRACE_SECONDS = 3;

    private static final Set<ProcessHandle> LIVE = ConcurrentHashMap.newKeySet();
    /** Set once the tool is stopping: no child is started after that. */
    private static boolean stopping;

    /**
     * How a run ended: its exit status, or that it ran out of time (and was ended); {@code
     * stopped} when it was sent SIGTERM as asked, not for running out of time.
     */
    record Result(int exitCode, boolean timedOut, boolean stopped) {
        Result(int exitCode, boolean timedOut) {
            this(exitCode, timedOut, false);
        }
    }

    private Processes() {}

    /**
     * Runs a command, standard output and error appended to {@code log}, standard input from
     * {@code input} (null: empty), in {@code dir} (null: the tool's), ended after {@code seconds}.
     */
    static Result run(List<String> command, Path dir, Path log, Path input, long seconds) {
        return supervised(builder(command, dir, log, input), p -> {
            if (p.waitFor(seconds, TimeUnit.SECONDS)) {
                return new Result(p.exitValue(), false);
            }
            end(p.toHandle());
            return new Result(-1, true);
        });
    }

    /**
     * Runs an application that need not exit by itself, as {@link #run} does: after {@code
     * seconds}, or as soon as {@code enough} holds (asked every tenth of a second), it gets
     * SIGTERM, as at a logout, and {@code grace} seconds to end (a JVM writes its archive on the
     * way out); then it and what it started are killed, and the run has timed out.
     */
    static Result runFor(List<String> command, Path dir, Path log, Path input, long seconds, long grace,
            BooleanSupplier enough) {
        return supervised(builder(command, dir, log, input), p -> {
            long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(seconds);
            while (!p.waitFor(100, TimeUnit.MILLISECONDS)) {
                if (System.nanoTime() - deadline >= 0 || enough.getAsBoolean()) {
                    p.destroy();
                    if (p.waitFor(grace, TimeUnit.SECONDS)) {
                        return new Result(p.exitValue(), false, true);
                    }
                    end(p.toHandle());
                    return new Result(-1, true, true);
                }
            }
            return new Result(p.exitValue(), false);
        });
    }

    /** How a supervised run waits for its process. */
    @FunctionalInterface
    private interface Waiting {
        Result until(Process p) throws InterruptedException;
    }

    /** Starts a process and waits for it as asked; an interrupted wait ends it. */
    private static Result supervised(ProcessBuilder pb, Waiting waiting) {
        Process p = start(pb);
        try {
            return waiting.until(p);
        } catch (InterruptedException e) {
            end(p.toHandle());
            Thread.currentThread().interrupt();
            throw new BundleException("interrupted while running " + pb.command().get(0));
        } finally {
            LIVE.remove(p.toHandle());
        }
    }

    private static ProcessBuilder builder(List<String> command, Path dir, Path log, Path input) {
        ProcessBuilder pb = cleaned(command);
        if (dir != null) {
            pb.directory(dir.toFile());
        }
        pb.redirectErrorStream(true);
        pb.redirectOutput(ProcessBuilder.Redirect.appendTo(log.toFile()));
        if (input != null) {
            pb.redirectInput(input.toFile());
        }
        return pb;
    }

    /** A child without the scrubbed variables, reading empty input. */
    private static ProcessBuilder cleaned(List<String> command) {
        ProcessBuilder pb = new ProcessBuilder(command);
        SCRUBBED.forEach(pb.environment()::remove);
        pb.redirectInput(new File("/dev/null"));
        return pb;
    }

    /** The first executable {@code command} in the directories of a PATH value. */
    static Optional<Path> onPath(String command, String pathVariable) {
        if (pathVariable == null) {
            return Optional.empty();
        }
        for (String dir : pathVariable.split(File.pathSeparator)) {
            Path p = Path.of(dir.isEmpty() ? "." : dir, command);
            if (!dir.isEmpty() && Files.isRegularFile(p) && Files.isExecutable(p)) {
                return Optional.of(p);
            }
        }
        return Optional.empty();
    }

    /** The trimmed standard output of a short command, or null when it cannot run or fails. */
    static String outputOf(List<String> command) {
        if (!new File(command.get(0)).canExecute()) {
            return null;
        }
        try {
            ProcessBuilder pb = cleaned(command);
            pb.redirectError(ProcessBuilder.Redirect.DISCARD);
            Process p = start(pb);
            try {
                byte[] out = p.getInputStream().readAllBytes();
                if (!p.waitFor(30, TimeUnit.SECONDS) || p.exitValue() != 0) {
                    end(p.toHandle());
                    return null;
                }
                return new String(out, StandardCharsets.UTF_8).strip();
            } finally {
                LIVE.remove(p.toHandle());
            }
        } catch (IOException | BundleException e) {
            return null;
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            return null;
        }
    }

    private static synchronized Process start(ProcessBuilder pb) {
        if (stopping) {
            throw new BundleException("interrupted");
        }
        try {
            Process p = pb.start();
            LIVE.add(p.toHandle());
            return p;
        } catch (IOException e) {
            throw new BundleException("cannot run " + pb.command().get(0) + ": " + e.getMessage());
        }
    }

    /** SIGTERM to the process and what it started, SIGKILL to whatever outlasts the grace. */
    static void end(ProcessHandle p) {
        List<ProcessHandle> all = new java.util.ArrayList<>(p.descendants().toList());
        all.add(p);
        all.forEach(ProcessHandle::destroy);
        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(GRACE_SECONDS);
        for (ProcessHandle h : all) {
            while (h.isAlive() && System.nanoTime() < deadline) {
                try {
                    Thread.sleep(20);
                } catch (InterruptedException e) {
                    break;
                }
            }
            h.destroyForcibly();
        }
        // Gone for good before the tool goes on, or ends.
        for (ProcessHandle h : all) {
            try {
                h.onExit().get(GRACE_SECONDS, TimeUnit.SECONDS);
            } catch (Exception e) {
                // Killed; the system removes it.
            }
        }
    }

    /** Ends every child still running: the tool is stopping. */
    static void endAll() {
        synchronized (Processes.class) {
            stopping = true;
        }
        for (ProcessHandle p : Set.copyOf(LIVE)) {
            end(p);
        }
    }
}
