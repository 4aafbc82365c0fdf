// Unit checks of a jar's manifest Class-Path in a bundle: where each kind of entry leads from
// Contents/app, and the entries a rewrite gives.
package vornalix.bundle.request;

import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import java.util.Set;
import vornalix.bundle.jar.JarFacts;
import vornalix.bundle.testing.Check;

final class ManifestClassPathTest {
    public static void main(String[] args) {
        record Case(String entry, String outside) {}
        for (Case c : List.of(
                new Case("lib.jar", null),
                new Case("lib/x.jar", null),
                new Case(".", null),
                new Case("a%20b.jar", null),
                new Case("lib/../x.jar", null),
                new Case("/usr/share/java/x.jar", "/usr/share/java/x.jar"),
                new Case("file:/usr/share/java/x%20y.jar", "/usr/share/java/x y.jar"),
                new Case("http://example.com/x.jar", "http://example.com/x.jar"),
                new Case("../x.jar", "Contents/x.jar in the bundle, outside Contents/app"),
                new Case("../../../x.jar", "../x.jar beside the bundle"))) {
            Check.eq(c.outside(), ManifestClassPath.outside(c.entry()), c.entry());
        }

        // A rewrite names the bundle's jars by file name, encoded as a URL; entries inside stay.
        JarFacts jar = new JarFacts("--jar", Path.of("in/app.jar"), "p.M", Set.of(), "", 0,
                "/usr/share/java/a%20b.jar extras/opt.jar ../lib/c.jar", Map.of(), false);
        ManifestClassPath cp = ManifestClassPath.check(List.of(jar), p -> false, List.of("a b.jar", "c.jar"), true);
        Check.eq(Map.of(Path.of("in/app.jar"), "a%20b.jar extras/opt.jar c.jar"), cp.rewrites(), "rewritten entries");
        Check.eq(List.of("app.jar: extras/opt.jar"), cp.absent(), "the entry that names nothing");
        Check.done();
    }
}
