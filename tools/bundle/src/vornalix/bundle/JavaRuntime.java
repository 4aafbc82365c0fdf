// The runtime a bundle carries: where its home is and what it is.
package vornalix.bundle;

import java.nio.file.Path;

/** A runtime home with its release version ("" when unknown) and feature (0 when unknown). */
record JavaRuntime(Path home, String version, int feature) {
    static JavaRuntime at(Path home) {
        String v = Jdk.releaseVersion(home);
        return new JavaRuntime(home, v, Jdk.feature(v));
    }

    String versionOr(String unknown) {
        return version.isEmpty() ? unknown : version;
    }
}
