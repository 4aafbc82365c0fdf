// How jlink compresses the runtime's modules: smaller bundles, and for an untrained one a slower start.
package vornalix.bundle;

import java.util.List;
import java.util.Optional;

/**
 * A zip level of the runtime's {@code lib/modules}, 0 for none. A bundle trained with an AOT
 * cache loads nearly every class from it, so its modules are compressed by default at no cost to
 * its start; any other reads its classes from the modules and keeps them uncompressed (a Java 17
 * archive of a class path is dropped once the bundle moves).
 */
record Compression(int level) {
    static final String OPTION = "--compress";
    static final int TRAINED_DEFAULT = 6;
    /** The first Java whose training makes an AOT cache. */
    static final int AOT_CACHE_SINCE = 24;
    /** The first Java whose jlink takes zip levels; before it, 2 is its one zip level. */
    private static final int ZIP_LEVELS_SINCE = 21;

    /** The level given, else the default for a bundle trained or not on a Java of {@code feature}. */
    static Compression from(Optional<String> given, boolean train, int feature) {
        if (given.isEmpty()) {
            return new Compression(train && feature >= AOT_CACHE_SINCE ? TRAINED_DEFAULT : 0);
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

    String describe() {
        return level == 0 ? "modules not compressed" : "modules compressed zip-" + level;
    }
}
