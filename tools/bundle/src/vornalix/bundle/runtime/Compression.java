// How jlink compresses the runtime's modules: smaller bundles, and for an untrained one a slower start.
package vornalix.bundle.runtime;

import java.util.List;
import java.util.Optional;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Checks;

/**
 * A zip level of the runtime's {@code lib/modules}, 0 for none. A trained bundle loads nearly
 * every class from its AOT cache, so its modules are compressed by default at no cost to its
 * start; an untrained one reads its classes from the modules and keeps them uncompressed.
 */
public record Compression(int level) {
    public static final String OPTION = "--compress";
    static final int TRAINED_DEFAULT = 6;
    /** The first Java whose jlink takes zip levels; before it, 2 is its one zip level. */
    private static final int ZIP_LEVELS_SINCE = 21;

    /** The level given, else the default for a bundle trained or not. */
    public static Compression from(Optional<String> given, boolean train) {
        if (given.isEmpty()) {
            return new Compression(train ? TRAINED_DEFAULT : 0);
        }
        String s = given.get();
        if (!s.matches("zip-[0-9]")) {
            throw new BundleException(OPTION + " " + Checks.printable(s) + ": give zip-0 (none) to zip-9 (smallest)");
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
