// The splash screen: an image the runtime shows while the application starts.
package vornalix.bundle.mac;

import java.nio.file.Path;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Checks;

public final class Splash {
    /** The largest splash file taken, in bytes. */
    static final long MAX_BYTES = 64L << 20;
    /** The largest splash taken, in pixels each way: the runtime decodes it whole at every start. */
    static final int MAX_SIZE = 4096;

    private Splash() {}

    /**
     * Refuses a splash screen the runtime cannot show, or that would cost every start a
     * decoding of unbounded size, and one whose name the launcher would change.
     */
    public static void check(String what, Path file) {
        String name = file.getFileName().toString();
        Checks.noMacro(what, name);
        String bad = Checks.badCharacter(name);
        if (bad != null) {
            throw new BundleException(what + ": the name holds " + bad);
        }
        ImageHeader.sizeAtMost(what, file, MAX_BYTES);
        ImageHeader.read(what, file).atMost(what, MAX_SIZE);
    }
}
