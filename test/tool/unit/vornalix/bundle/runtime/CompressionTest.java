// Checks of the runtime's compression: the level given or the default, and jlink's words for it.
package vornalix.bundle.runtime;

import java.util.List;
import java.util.Optional;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.testing.Check;

final class CompressionTest {
    private CompressionTest() {}

    public static void main(String[] args) {
        record Case(String given, int feature, List<String> jlink) {}
        for (Case c : List.of(
                // None by default, trained or not: jlink's compression makes the download larger.
                new Case(null, 25, List.of()),
                new Case("zip-0", 25, List.of()),
                new Case("zip-9", 25, List.of("--compress=zip-9")),
                new Case("zip-1", 21, List.of("--compress=zip-1")),
                // Before Java 21 jlink has one zip level.
                new Case("zip-9", 17, List.of("--compress=2")),
                new Case("zip-1", 17, List.of("--compress=2")),
                new Case("zip-0", 17, List.of()))) {
            Compression compression = Compression.from("--compress", Optional.ofNullable(c.given()));
            Check.eq(c.jlink(), compression.jlinkArgs(c.feature()), c.given() + " on " + c.feature());
        }
        for (String bad : List.of("6", "zip-10", "zip-", "ZIP-6", "2", "zip-6 ")) {
            Check.fails(BundleException.class, "--compress " + bad + ": give zip-0 (none) to zip-9 (smallest)", bad,
                    () -> Compression.from("--compress", Optional.of(bad)));
        }
        Check.done();
    }
}
