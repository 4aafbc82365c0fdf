// A failure the user sees: one line, already worded for them.
package vornalix.bundle.base;

import vornalix.bundle.cli.BundleTool;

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

    /** The tool's exit status for this failure. */
    public int status() {
        return BundleTool.FAILED;
    }
}
