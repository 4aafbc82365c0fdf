// The launcher and entitlements a run uses when it is given none: the installed ones.
package vornalix.bundle;

import java.nio.file.Files;
import java.nio.file.Path;

/** The installed launcher and entitlements file; null when not known. */
record Installed(Path launcher, Path entitlements) {
    /** The ones the command's front end names in the system properties of the tool's JVM. */
    static Installed fromProperties() {
        return new Installed(property("vornalix.launcher"), property("vornalix.entitlements"));
    }

    private static Path property(String name) {
        String value = System.getProperty(name, "");
        return value.isEmpty() ? null : Path.of(value);
    }

    /** The launcher of a run given no --launcher. */
    Path launcherOrRefuse() {
        Path f = launcher != null ? launcher : Path.of("vornalix-launcher");
        if (launcher == null || !Files.isRegularFile(f)) {
            throw new BundleException("no installed launcher at " + f + ": give --launcher FILE");
        }
        return f;
    }

    /** The entitlements of a run given no --entitlements. */
    Path entitlementsOrRefuse() {
        if (entitlements == null || !Files.isRegularFile(entitlements)) {
            throw new BundleException("no installed entitlements file: give --entitlements FILE");
        }
        return entitlements;
    }
}
