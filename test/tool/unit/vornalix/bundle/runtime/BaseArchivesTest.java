// Checks of which heap layout's base archive the Java options select.
package vornalix.bundle.runtime;

import java.util.List;
import vornalix.bundle.testing.Check;

final class BaseArchivesTest {
    private BaseArchivesTest() {}

    public static void main(String[] args) {
        record Case(List<String> options, List<String> dumpOptions) {}
        for (Case c : List.of(
                new Case(List.of(), null),
                new Case(List.of("-Xmx512m", "-XX:+UseCompressedOops"), null),
                new Case(List.of("-XX:-UseCompressedOops"), List.of("-XX:-UseCompressedOops")),
                new Case(List.of("-XX:-UseCompressedOops", "-XX:+UseCompressedOops"), null),
                new Case(List.of("-Xmx32g"), List.of("-XX:-UseCompressedOops")),
                new Case(List.of("-XX:MaxHeapSize=40G"), List.of("-XX:-UseCompressedOops")),
                new Case(List.of("-Xmx31g"), null),
                new Case(List.of("-Xmx64g", "-XX:+UseCompressedOops"), null),
                new Case(List.of("-XX:+UseCompactObjectHeaders"), List.of("-XX:+UseCompactObjectHeaders")),
                new Case(List.of("-XX:+UseCompactObjectHeaders", "-XX:-UseCompactObjectHeaders"), null),
                new Case(List.of("-XX:+UnlockExperimentalVMOptions", "-XX:+UseCompactObjectHeaders", "-XX:-UseCompressedOops"),
                        List.of("-XX:+UnlockExperimentalVMOptions", "-XX:-UseCompressedOops", "-XX:+UseCompactObjectHeaders")))) {
            BaseArchives.Layout layout = BaseArchives.selected(c.options());
            Check.eq(c.dumpOptions(), layout == null ? null : layout.options(), String.join(" ", c.options()));
        }
        Check.done();
    }
}
