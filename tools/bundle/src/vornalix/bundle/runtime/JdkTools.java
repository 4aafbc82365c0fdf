// jlink and jdeps of the chosen JDK: jdeps in this process when it is the JDK running the tool,
// else as that JDK's programs. Their output goes to a log, never to the user.
package vornalix.bundle.runtime;

import java.io.IOException;
import java.io.PrintWriter;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.spi.ToolProvider;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.process.Logs;
import vornalix.bundle.process.Processes;

public final class JdkTools {
    /** Bound of one jlink or jdeps process. */
    private static final long TOOL_SECONDS = 600;
    /** Held while a JDK tool runs in this process. */
    private static final Object IN_PROCESS = new Object();

    private final JavaRuntime jdk;
    private final Path scratch;

    public JdkTools(JavaRuntime jdk, Path scratch) {
        this.jdk = jdk;
        this.scratch = scratch;
    }

    /** Runs a tool; its output is in the returned log, which it returns only on success. */
    public Path run(String tool, List<String> args) {
        return run(tool, args, jdk.runsThisTool());
    }

    /**
     * Runs a tool as a program of its own, with its temporary files in the scratch directory:
     * jlink's plugins print to the error stream of the process they run in, and use its
     * temporary directory. A run that printed an error line fails, whatever its status.
     */
    Path runApart(String tool, List<String> args) {
        return run(tool, args, false);
    }

    private Path run(String tool, List<String> args, boolean here) {
        Path log = scratch.resolve(tool + ".log");
        int status;
        Optional<ToolProvider> inProcess = here ? ToolProvider.findFirst(tool) : Optional.empty();
        if (inProcess.isPresent()) {
            try (PrintWriter w = new PrintWriter(Files.newBufferedWriter(log, StandardCharsets.UTF_8,
                    StandardOpenOption.CREATE, StandardOpenOption.TRUNCATE_EXISTING))) {
                // jlink and jdeps are not safe to run twice at once in one JVM: two runs of the
                // tool take turns.
                synchronized (IN_PROCESS) {
                    status = inProcess.get().run(w, w, args.toArray(String[]::new));
                }
            } catch (IOException e) {
                throw new BundleException("cannot write " + log);
            } catch (RuntimeException e) {
                status = 1;
                appendQuietly(log, e.toString());
            }
        } else {
            Path tmp = scratch.resolve("tmp");
            FileOps.makeDirs(tmp);
            List<String> command = new ArrayList<>();
            command.add(jdk.home().resolve("bin").resolve(tool).toString());
            command.add("-J-Djava.io.tmpdir=" + tmp);
            command.addAll(args);
            Processes.Result r = Processes.run(command, null, log, null, Map.of("TMPDIR", tmp.toString()), TOOL_SECONDS);
            status = r.timedOut() ? -1 : r.exitCode();
            if (status == 0 && Logs.lines(log).stream().anyMatch(l -> l.startsWith("Error:"))) {
                status = 1;
            }
        }
        if (status != 0) {
            throw new ToolFailure(tool, log);
        }
        return log;
    }

    /** A tool that failed: the log holds why. */
    public static final class ToolFailure extends RuntimeException {
        final Path log;

        ToolFailure(String tool, Path log) {
            super(tool);
            this.log = log;
        }

        /** The line of the log that says what went wrong, best guess: the first error line. */
        public String cause() {
            return Logs.cause(log);
        }

        /** {@link #cause}, or "(no output)". */
        public String causeOrNone() {
            return Logs.causeOrNone(log);
        }
    }

    private static void appendQuietly(Path log, String line) {
        try {
            Files.writeString(log, line + "\n", StandardOpenOption.APPEND);
        } catch (IOException e) {
            // The failure is reported anyway.
        }
    }
}
