// A command line the tool cannot take: an unknown option, a missing value, options that do not
// go together.
package vornalix.bundle.base;

/** A usage error: one line on standard error, exit status 2. */
public final class UsageException extends BundleException {
    /** Exit status of a command line the tool cannot take. */
    public static final int STATUS = 2;

    public UsageException(String line) {
        super(line);
    }

    @Override
    public int status() {
        return STATUS;
    }
}
