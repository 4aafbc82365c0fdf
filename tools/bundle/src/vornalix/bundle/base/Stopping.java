// Whether the tool is stopping: a signal ended it, so what fails from then on is "interrupted".
package vornalix.bundle.base;

/** Set once, by whatever ends the tool's children when a signal stops it; never cleared. */
public final class Stopping {
    private static boolean stopping;

    private Stopping() {}

    public static synchronized void begin() {
        stopping = true;
    }

    public static synchronized boolean now() {
        return stopping;
    }
}
