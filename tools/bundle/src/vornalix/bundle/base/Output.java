// What one run of the tool says: its informational lines and its error line, in the writers
// the run was given, never in the process's own streams.
package vornalix.bundle.base;

import java.io.PrintWriter;
import java.util.Locale;

/**
 * The output of one run: informational lines on {@code out} unless {@code quiet}, the error line
 * and tools' reports on {@code err}.
 */
public final class Output {
    private final PrintWriter out;
    private final PrintWriter err;
    private final boolean quiet;

    public Output(PrintWriter out, PrintWriter err) {
        this(out, err, false);
    }

    public Output(PrintWriter out, PrintWriter err, boolean quiet) {
        this.out = out;
        this.err = err;
        this.quiet = quiet;
    }

    /** The same writers, quiet or not. */
    public Output quiet(boolean quiet) {
        return new Output(out, err, quiet);
    }

    /** The progress line of a phase that began at {@code startNanos} (System.nanoTime), with its time. */
    public void phase(String line, long startNanos) {
        say(line + " (" + seconds(System.nanoTime() - startNanos) + ")");
    }

    public static String seconds(long nanos) {
        return String.format(Locale.ROOT, "%.1f s", nanos / 1e9);
    }

    /**
     * An informational line, "PROGRAM: LINE"; what it quotes (a path, a runtime's
     * version) cannot send control characters to the terminal.
     */
    public void say(String line) {
        if (quiet) {
            return;
        }
        synchronized (out) {
            out.println(BuildFacts.PROGRAM + ": " + Checks.printable(line));
            out.flush();
        }
    }

    /** Set once "interrupted" is said: the tool's one line once a signal stops it. */
    private static boolean interrupted;

    /**
     * The one line of a failure, "PROGRAM: LINE", escaped as an informational line is.
     * Once a signal stops the tool, whatever fails because of it is reported as "interrupted",
     * once.
     */
    public void error(String line) {
        synchronized (Output.class) {
            if (interrupted) {
                return;
            }
            if (Stopping.now()) {
                interrupted = true;
                line = "interrupted";
            }
            synchronized (err) {
                err.println(BuildFacts.PROGRAM + ": " + Checks.printable(line));
                err.flush();
            }
        }
    }

    /** Text on the output as it is (the help). */
    public void print(String text) {
        synchronized (out) {
            out.print(text);
            out.flush();
        }
    }
}
