// Child processes: a cleaned environment, output to a bounded log, a time bound, and nothing of
// them left running when they end: what they started is found and ended too.
package vornalix.bundle.process;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.security.SecureRandom;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HexFormat;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.TimeUnit;
import java.util.function.BooleanSupplier;
import vornalix.bundle.base.BuildFacts;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Stopping;
import vornalix.bundle.files.FileOps;

public final class Processes {
    /**
     * What changes how a JVM starts or what the launcher prints: never passed to a child. The list
     * is the jar's resource vornalix/bundle/scrubbed-variables; the build writes it into the front end too.
     */
    static final List<String> SCRUBBED = BuildFacts.lines("scrubbed-variables");

    /**
     * Every child gets this variable with a value of its own, 128 random bits, which what it
     * starts inherits: a process that left its parent (a daemon, setsid) is still found by it,
     * and one of another run (of this JVM, another process, another PID namespace) never is.
     * Where the child runs under the keeper ({@link Reaper}), nothing escapes it either way.
     */
    static final String RUN_VARIABLE = "VORNALIX_BUNDLE_RUN";

    /** As a child's input: the tool's own standard input. */
    public static final Path TOOL_INPUT = Path.of("/dev/stdin");

    /** How long a child may take to end after SIGTERM before it is killed. */
    private static final long GRACE_SECONDS = 3;
    /** Rounds of ending what a run left, for a process that starts others while it is ended. */
    private static final int ROUNDS = 20;
    /** The first and the last bytes of a child's output kept in its log. */
    static final int LOG_HEAD = 1 << 20;
    static final int LOG_TAIL = 1 << 20;

    private static final SecureRandom RANDOM = new SecureRandom();
    private static final Set<Run> LIVE = ConcurrentHashMap.newKeySet();
    /**
     * How a run ended: its exit status, or that it ran out of time (and was ended); {@code
     * stopped} when it was sent SIGTERM as asked, not for running out of time; how long it ran;
     * the last line it wrote to standard error ("" when none); how many bytes it wrote in all;
     * {@code signal}, the signal that ended it ("SIGKILL"), null when it exited or that is not
     * known (without the keeper, a signal's end reads as the exit status 128 + its number).
     */
    public record Result(int exitCode, boolean timedOut, boolean stopped, long millis, String lastError, long bytes,
            String signal) {
        /** How it ended, in words: "exit status 3", "ended by SIGKILL". */
        public String ending() {
            if (signal != null) {
                return "ended by " + (Character.isDigit(signal.charAt(0)) ? "signal " : "") + signal;
            }
            String byJvm = JVM_ENDS.get(exitCode);
            return "exit status " + exitCode + (byJvm == null ? "" : ", as a JVM ends when it is sent " + byJvm);
        }

        /** Whether it exited by itself with a status of its own, not ended by a signal (to a JVM). */
        public boolean exited() {
            return signal == null && !JVM_ENDS.containsKey(exitCode);
        }
    }

    /** The statuses a JVM exits with when SIGHUP, SIGINT or SIGTERM ends it: 128 + the signal. */
    private static final Map<Integer, String> JVM_ENDS = Map.of(129, "SIGHUP", 130, "SIGINT", 143, "SIGTERM");

    private Processes() {}

    /**
     * Runs a command, standard output and error to {@code log} (bounded), standard input from
     * {@code input} (null: empty), in {@code dir} (null: the tool's), ended after {@code seconds}.
     */
    public static Result run(List<String> command, Path dir, Path log, Path input, long seconds) {
        return run(command, dir, log, input, Map.of(), seconds);
    }

    /** {@link #run(List, Path, Path, Path, long)} with {@code env} added to the environment. */
    public static Result run(List<String> command, Path dir, Path log, Path input, Map<String, String> env, long seconds) {
        return supervised(command, dir, log, input, env, r -> {
            if (r.process.waitFor(seconds, TimeUnit.SECONDS)) {
                return r.result(r.process.exitValue(), false, false);
            }
            return r.result(-1, true, false);
        });
    }

    /**
     * Runs an application that need not exit by itself, as {@link #run} does: {@code seconds}
     * after {@code up} holds (a loaded machine may take long to start it; one that is not up
     * within {@code grace} seconds is ended then), or as soon as {@code enough} holds (each asked
     * every tenth of a second), it gets SIGTERM, as at a logout, and {@code grace} seconds to
     * end (a JVM writes its archive on the way out); then it and what it started are killed,
     * and the run has timed out.
     */
    public static Result runFor(List<String> command, Path dir, Path log, Path input, Map<String, String> env, long seconds,
            long grace, BooleanSupplier up, BooleanSupplier enough) {
        return supervised(command, dir, log, input, env, r -> {
            Process p = r.process;
            long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(grace);
            boolean counting = false;
            while (!p.waitFor(100, TimeUnit.MILLISECONDS)) {
                if (!counting && up.getAsBoolean()) {
                    counting = true;
                    deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(seconds);
                }
                if (System.nanoTime() - deadline >= 0 || enough.getAsBoolean()) {
                    // Not Process.destroy, which also closes its output: what the process
                    // starts on its way out (a JVM assembling its archive) must still write.
                    p.toHandle().destroy();
                    if (p.waitFor(grace, TimeUnit.SECONDS)) {
                        return r.result(p.exitValue(), false, true);
                    }
                    return r.result(-1, true, true);
                }
            }
            return r.result(p.exitValue(), false, false);
        });
    }

    /** How a supervised run waits for its process. */
    @FunctionalInterface
    private interface Waiting {
        Result until(Run r) throws InterruptedException;
    }

    /**
     * Starts a process and waits for it as asked; then ends whatever of it still runs. An
     * interrupted wait ends it too, and the thread stays interrupted.
     */
    private static Result supervised(List<String> command, Path dir, Path log, Path input, Map<String, String> env,
            Waiting waiting) {
        return supervised(command, dir, boundedLog(log, LOG_HEAD, LOG_TAIL, true), input, env,
                log.resolveSibling(log.getFileName() + ".status"), waiting);
    }

    private static BoundedLog boundedLog(Path log, long head, int tail, boolean errors) {
        try {
            return new BoundedLog(Files.newOutputStream(log), head, tail, errors);
        } catch (IOException e) {
            throw new BundleException("cannot write " + log + ": " + FileOps.reason(e));
        }
    }

    /**
     * Runs a command whose standard output is data: at most {@code most} bytes of it are kept
     * in {@code to} (more than that shows in the result's {@code bytes}); of its standard error
     * only the last line, in the result.
     */
    public static Result read(List<String> command, Path to, long most, long seconds) {
        return read(command, null, to, most, seconds);
    }

    /**
     * {@link #read(List, Path, long, long)} with standard input from {@code input}: {@link
     * #TOOL_INPUT} for the tool's own.
     */
    public static Result read(List<String> command, Path input, Path to, long most, long seconds) {
        BoundedLog log = boundedLog(to, most, 0, false);
        return supervised(command, null, log, input, Map.of(), null, r -> {
            if (r.process.waitFor(seconds, TimeUnit.SECONDS)) {
                return r.result(r.process.exitValue(), false, false);
            }
            return r.result(-1, true, false);
        });
    }

    private static Result supervised(List<String> command, Path dir, BoundedLog log, Path input,
            Map<String, String> env, Path status, Waiting waiting) {
        ProcessBuilder pb = cleaned(command);
        if (dir != null) {
            pb.directory(dir.toFile());
        }
        if (input != null) {
            pb.redirectInput(input.equals(TOOL_INPUT) ? ProcessBuilder.Redirect.INHERIT
                    : ProcessBuilder.Redirect.from(input.toFile()));
        }
        pb.environment().putAll(env);
        Run r = start(pb, log, true, status);
        try {
            return waiting.until(r);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new BundleException("interrupted");
        } finally {
            r.finish();
        }
    }

    /** A child without the scrubbed variables, reading empty input. */
    private static ProcessBuilder cleaned(List<String> command) {
        ProcessBuilder pb = new ProcessBuilder(command);
        SCRUBBED.forEach(pb.environment()::remove);
        pb.redirectInput(new File("/dev/null"));
        return pb;
    }

    /** The first executable {@code command} in the directories of a PATH value. */
    public static Optional<Path> onPath(String command, String pathVariable) {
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

    /**
     * A child that serves the tool's other children until it is closed (a display server): its
     * standard output, at most {@code most} bytes, in {@code log}; of its standard error only the
     * last line. Closing it ends it and all it started, as a signal to the tool does.
     */
    public static final class Server implements AutoCloseable {
        private final Run run;

        private Server(Run run) {
            this.run = run;
        }

        public boolean alive() {
            return run.process.isAlive();
        }

        /** The last line it wrote to standard error, "" when none. */
        public String lastError() {
            return run.log.lastError();
        }

        @Override
        public void close() {
            run.finish();
        }
    }

    public static Server serve(List<String> command, Path log, long most) {
        return new Server(start(cleaned(command), boundedLog(log, most, 0, false), true, null));
    }

    /** Bound of {@link #outputOf}'s command, and of what it may print. */
    static final long OUTPUT_SECONDS = 30;
    private static final int OUTPUT_BYTES = 1 << 20;

    /** The trimmed standard output of a short command, or null when it cannot run, fails or hangs. */
    public static String outputOf(List<String> command) {
        return outputOf(command, OUTPUT_SECONDS);
    }

    public static String outputOf(List<String> command, long seconds) {
        if (!new File(command.get(0)).canExecute()) {
            return null;
        }
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        BoundedLog log = new BoundedLog(out, OUTPUT_BYTES, 0, true);
        ProcessBuilder pb = cleaned(command);
        pb.redirectError(ProcessBuilder.Redirect.DISCARD);
        Run r;
        try {
            r = start(pb, log, false, null);
        } catch (BundleException e) {
            return null;
        }
        try {
            if (!r.process.waitFor(seconds, TimeUnit.SECONDS) || r.process.exitValue() != 0) {
                return null;
            }
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            return null;
        } finally {
            r.finish();
        }
        return log.total() > OUTPUT_BYTES ? null : out.toString(StandardCharsets.UTF_8).strip();
    }

    /**
     * Starts a child, under the keeper where there is one: its standard input is then the pipe
     * whose end tells the keeper the tool is gone, and the child reads what it was given.
     */
    private static synchronized Run start(ProcessBuilder pb, BoundedLog log, boolean errors, Path status) {
        // Under this class's lock: endAll takes it after Stopping is set, so no child starts unseen.
        if (Stopping.now()) {
            log.close();
            throw new BundleException("interrupted");
        }
        byte[] bits = new byte[16];
        RANDOM.nextBytes(bits);
        String mark = HexFormat.of().formatHex(bits);
        pb.environment().put(RUN_VARIABLE, mark);
        String program = pb.command().get(0);
        boolean kept = Reaper.PATH != null;
        if (kept) {
            if (program.contains("/") && !Files.isExecutable(Path.of(program))) {
                log.close();
                throw new BundleException("cannot run " + program + ": "
                        + (Files.exists(Path.of(program)) ? "not executable" : "no such file"));
            }
            // The tool's own standard input reaches the child through the keeper by its place in /proc.
            File in = pb.redirectInput() == ProcessBuilder.Redirect.INHERIT
                    ? new File("/proc/" + ProcessHandle.current().pid() + "/fd/0") : pb.redirectInput().file();
            if (status != null) {
                try {
                    Files.deleteIfExists(status);
                } catch (IOException e) {
                    // Written again by the keeper, or not at all: the end is then read as a status.
                }
            }
            pb.command(Reaper.wrap(pb.command(), GRACE_SECONDS, status, in != null ? in.toPath() : Path.of("/dev/null")));
            pb.redirectInput(ProcessBuilder.Redirect.PIPE);
        }
        Process p;
        try {
            p = pb.start();
        } catch (IOException e) {
            log.close();
            throw new BundleException("cannot run " + program + ": " + e.getMessage());
        }
        Run r = new Run(p, mark, log, kept ? status : null);
        r.pump(p.getInputStream(), false);
        if (errors) {
            r.pump(p.getErrorStream(), true);
        }
        LIVE.add(r);
        return r;
    }

    /** A started child with what reads its output. */
    private static final class Run {
        final Process process;
        final String mark;
        final BoundedLog log;
        /** Where the keeper says how the child ended; null without the keeper or a log. */
        final Path status;
        final long started = System.nanoTime();
        final List<Thread> pumps = new ArrayList<>();
        long ended;

        Run(Process process, String mark, BoundedLog log, Path status) {
            this.process = process;
            this.mark = mark;
            this.log = log;
            this.status = status;
        }

        /** Under the keeper, the end of its input: it ends at once all the child left, and itself. */
        void releaseKeeper() {
            try {
                process.getOutputStream().close();
            } catch (IOException e) {
                // Gone already.
            }
        }

        void pump(InputStream from, boolean error) {
            Thread t = new Thread(() -> {
                byte[] b = new byte[65536];
                try (from) {
                    for (int n; (n = from.read(b)) > 0; ) {
                        log.write(b, 0, n, error);
                    }
                } catch (IOException e) {
                    // The child is gone.
                }
            }, BuildFacts.PROGRAM + " output of " + process.pid());
            t.setDaemon(true);
            t.start();
            pumps.add(t);
        }

        Result result(int exitCode, boolean timedOut, boolean stopped) {
            ended = System.nanoTime();
            // What the child started still writes until it is ended: the line is read after.
            endTree(this);
            joinPumps();
            String signal = status != null && !timedOut && !process.isAlive() ? Reaper.signal(status) : null;
            return new Result(exitCode, timedOut, stopped, TimeUnit.NANOSECONDS.toMillis(ended - started),
                    log.lastError(), log.total(), signal);
        }

        /** Ends all of it, waits a bounded time for its output, and closes the log. */
        void finish() {
            try {
                endTree(this);
                releaseKeeper();
                joinPumps();
                log.close();
            } finally {
                LIVE.remove(this);
            }
        }

        /** A process that escaped may hold the output open: it is not waited for beyond the grace. */
        private void joinPumps() {
            boolean interrupted = false;
            long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(GRACE_SECONDS);
            for (Thread t : pumps) {
                long left = deadline - System.nanoTime();
                while (t.isAlive() && left > 0) {
                    try {
                        t.join(Math.max(1, TimeUnit.NANOSECONDS.toMillis(left)));
                    } catch (InterruptedException e) {
                        interrupted = true;
                    }
                    left = deadline - System.nanoTime();
                }
            }
            if (interrupted) {
                Thread.currentThread().interrupt();
            }
        }
    }

    /**
     * Ends a run's process, all it started and all that carries its mark: SIGTERM first, SIGKILL
     * to what outlasts the grace, again for whatever appeared meanwhile, until none is left.
     */
    private static void endTree(Run r) {
        ProcessHandle root = r.process.toHandle();
        boolean interrupted = Thread.interrupted();
        for (int round = 0; round < ROUNDS; round++) {
            Set<ProcessHandle> found = new LinkedHashSet<>();
            if (root.isAlive()) {
                found.add(root);
                root.descendants().forEach(found::add);
            }
            found.addAll(marked(r.mark));
            found.removeIf(h -> !running(h));
            if (found.isEmpty()) {
                break;
            }
            if (round == 0) {
                found.forEach(ProcessHandle::destroy);
                interrupted |= waitGone(found);
                // The keeper kills what is left of its descendants, orphans and all, and ends.
                r.releaseKeeper();
                interrupted |= waitGone(Set.of(root));
            }
            found.forEach(ProcessHandle::destroyForcibly);
            interrupted |= waitGone(found);
        }
        if (interrupted) {
            Thread.currentThread().interrupt();
        }
    }

    /** Waits up to the grace for the processes to end; true when the wait was interrupted. */
    private static boolean waitGone(Set<ProcessHandle> all) {
        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(GRACE_SECONDS);
        boolean interrupted = false;
        while (all.stream().anyMatch(Processes::running) && System.nanoTime() - deadline < 0) {
            try {
                Thread.sleep(10);
            } catch (InterruptedException e) {
                interrupted = true;
            }
        }
        return interrupted;
    }

    private static final Path PROC = Path.of("/proc");

    /** The processes whose environment holds the mark; none where the system has no /proc. */
    static Set<ProcessHandle> marked(String mark) {
        Set<ProcessHandle> found = new LinkedHashSet<>();
        if (!Files.isDirectory(PROC.resolve("self"))) {
            return found;
        }
        byte[] wanted = (RUN_VARIABLE + "=" + mark).getBytes(StandardCharsets.UTF_8);
        long self = ProcessHandle.current().pid();
        try (DirectoryStream<Path> s = Files.newDirectoryStream(PROC, p -> p.getFileName().toString().matches("[0-9]+"))) {
            for (Path p : s) {
                long pid = Long.parseLong(p.getFileName().toString());
                if (pid == self) {
                    continue;
                }
                try {
                    if (holds(Files.readAllBytes(p.resolve("environ")), wanted)) {
                        ProcessHandle.of(pid).ifPresent(found::add);
                    }
                } catch (IOException e) {
                    // Gone, or another user's.
                }
            }
        } catch (IOException e) {
            // No process list: only the children themselves are ended.
        }
        return found;
    }

    /** Whether a NUL-separated environment holds the entry {@code wanted}. */
    private static boolean holds(byte[] environ, byte[] wanted) {
        for (int start = 0; start < environ.length; ) {
            int end = start;
            while (end < environ.length && environ[end] != 0) {
                end++;
            }
            if (end - start == wanted.length && Arrays.equals(environ, start, end, wanted, 0, wanted.length)) {
                return true;
            }
            start = end + 1;
        }
        return false;
    }

    /** Alive and not a zombie waiting for a parent that does not reap it. */
    private static boolean running(ProcessHandle h) {
        if (!h.isAlive()) {
            return false;
        }
        try {
            String stat = Files.readString(PROC.resolve(h.pid() + "/stat"), StandardCharsets.ISO_8859_1);
            String state = stat.substring(stat.lastIndexOf(')') + 1).strip();
            return !state.startsWith("Z") && !state.startsWith("X");
        } catch (NoSuchFileException e) {
            return !Files.isDirectory(PROC.resolve("self"));
        } catch (IOException | RuntimeException e) {
            return true;
        }
    }

    /** Ends every child still running, and what it started: the tool is stopping. */
    public static void endAll() {
        Stopping.begin();
        synchronized (Processes.class) {
            // A start under way ends before the live ones are read; any later one is refused.
        }
        for (Run r : Set.copyOf(LIVE)) {
            endTree(r);
        }
    }
}
