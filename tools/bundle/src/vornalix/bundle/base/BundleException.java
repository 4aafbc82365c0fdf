// A failure the user sees: one line, already worded for them.
package vornalix.bundle.base;

/**
 * A failure reported to the user as one line on standard error, exit status 1. What the line
 * quotes (a name, a value) reaches the terminal with its control characters escaped.
 */
public class BundleException extends RuntimeException {
    public BundleException(String line) {
        super(Checks.printable(line));
    }

    public BundleException(String line, Throwable cause) {
        super(Checks.printable(line), cause);
    }

    /** Exit status of every failure but a usage error. */
    public static final int STATUS = 1;

    /** The tool's exit status for this failure. */
    public int status() {
        return STATUS;
    }
}
