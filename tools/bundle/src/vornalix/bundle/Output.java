// What one run of the tool says: its informational lines and its error line, in the writers
// the run was given, never in the process's own streams.
package vornalix.bundle;

import java.io.PrintWriter;

/** The output of one run: informational lines on {@code out}, the error line on {@code err}. */
final class Output {
    private final PrintWriter out;
    private final PrintWriter err;

    Output(PrintWriter out, PrintWriter err) {
        this.out = out;
        this.err = err;
    }

    /**
     * An informational line, "vornalix-bundle: LINE"; what it quotes (a path, a runtime's
     * version) cannot send control characters to the terminal.
     */
    void say(String line) {
        synchronized (out) {
            out.println(Main.PROGRAM + ": " + Checks.printable(line));
            out.flush();
        }
    }

    /** Set once "interrupted" is said: the tool's one line once a signal stops it. */
    private static boolean interrupted;

    /**
     * The one line of a failure, "vornalix-bundle: LINE", escaped as an informational line is.
     * Once a signal stops the tool, whatever fails because of it is reported as "interrupted",
     * once.
     */
    void error(String line) {
        synchronized (Output.class) {
            if (interrupted) {
                return;
            }
            if (Processes.stopping()) {
                interrupted = true;
                line = "interrupted";
            }
            synchronized (err) {
                err.println(Main.PROGRAM + ": " + Checks.printable(line));
                err.flush();
            }
        }
    }

    /** Text on the output as it is (the help). */
    void print(String text) {
        synchronized (out) {
            out.print(text);
            out.flush();
        }
    }
}
