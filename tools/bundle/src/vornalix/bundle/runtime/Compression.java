// How jlink compresses the runtime's modules: a smaller bundle on disk, a larger download.
package vornalix.bundle.runtime;

import java.util.List;
import java.util.Optional;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Checks;

/**
 * A zip level of the runtime's {@code lib/modules}, 0 for none, the default for every bundle:
 * modules compressed by jlink deflate poorly again, so a zip or disk image of them is larger
 * (a trained hello world's zip 36.9 MB against 33.0, bench/downloads.py), and an untrained
 * bundle reads its classes from them at every start.
 */
public record Compression(int level) {
    /** The first Java whose jlink takes zip levels; before it, 2 is its one zip level. */
    private static final int ZIP_LEVELS_SINCE = 21;

    /** The level given by {@code option}, else none. */
    public static Compression from(String option, Optional<String> given) {
        if (given.isEmpty()) {
            return new Compression(0);
        }
        String s = given.get();
        if (!s.matches("zip-[0-9]")) {
            throw new BundleException(option + " " + Checks.printable(s) + ": give zip-0 (none) to zip-9 (smallest)");
        }
        return new Compression(s.charAt(4) - '0');
    }

    /** jlink's option for a JDK of {@code feature}: none at level 0, which would store each class wrapped. */
    List<String> jlinkArgs(int feature) {
        if (level == 0) {
            return List.of();
        }
        return List.of("--compress=" + (feature >= ZIP_LEVELS_SINCE || feature == 0 ? "zip-" + level : "2"));
    }

    public String describe() {
        return level == 0 ? "modules not compressed" : "modules compressed zip-" + level;
    }
}
