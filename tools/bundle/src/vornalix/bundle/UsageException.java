// A command line the tool cannot take: an unknown option, a missing value, options that do not
// go together.
package vornalix.bundle;

/** A usage error: one line on standard error, exit status 2. */
public final class UsageException extends BundleException {
    public UsageException(String line) {
        super(line);
    }

    @Override
    int status() {
        return BundleTool.USAGE;
    }
}
