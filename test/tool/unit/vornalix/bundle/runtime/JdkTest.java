// Jdk: the JDK of --jdk, else JAVA_HOME's, else the runtime running the tool, read as a runtime; its places' "*" in byte order.
package vornalix.bundle.runtime;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.Optional;
import vornalix.bundle.testing.Binaries;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.TempDir;

public final class JdkTest {
    public static void main(String[] args) throws Exception {
        try (TempDir tmp = new TempDir()) {
            places(tmp);
            machineJdks(tmp);
        }
        Check.done();
    }

    /** Every name a "*" stands for, in byte order as the front end's sh globs them with LC_ALL=C. */
    private static void places(TempDir tmp) throws Exception {
        Path jvm = tmp.resolve("jvm");
        for (String name : List.of("b", "B", "a.jdk", "a-1")) {
            Files.createDirectories(jvm.resolve(name));
        }
        Check.eq(List.of(jvm.resolve("B/Contents/Home"), jvm.resolve("a-1/Contents/Home"),
                        jvm.resolve("a.jdk/Contents/Home"), jvm.resolve("b/Contents/Home")),
                Jdk.expand(jvm + "/*/Contents/Home"), "a \"*\" among names");
        Check.eq(List.of(), Jdk.expand(tmp.resolve("none") + "/*"), "a directory this machine lacks");
    }

    /** Which JDK is chosen, and what is read of it: a runtime that jlinks one like it. */
    private static void machineJdks(TempDir tmp) throws Exception {
        List<Path> jdks = Binaries.machineJdks().stream()
                .filter(h -> Files.isExecutable(h.resolve("bin/jlink"))).toList();
        Path running = Path.of(System.getProperty("java.home")).toRealPath();
        if (jdks.isEmpty() || !Files.isExecutable(running.resolve("bin/jlink"))) {
            System.out.println("no JDK with jlink on this machine: no JDK is chosen");
            return;
        }
        Path first = jdks.get(0).toRealPath();
        Path last = jdks.get(jdks.size() - 1).toRealPath();
        Path bundle = tmp.resolve("Some.jdk");
        Files.createDirectories(bundle.resolve("Contents"));
        Files.createSymbolicLink(bundle.resolve("Contents/Home"), last);
        Object[][] cases = {
                {"--jdk before JAVA_HOME", Optional.of(first.toString()), last.toString(), first},
                {"JAVA_HOME", Optional.empty(), last.toString(), last},
                {"a .jdk bundle's Contents/Home", Optional.of(bundle.toString()), null, last},
                {"neither: the runtime running the tool", Optional.empty(), "", running}};
        for (Object[] c : cases) {
            @SuppressWarnings("unchecked")
            Optional<String> option = (Optional<String>) c[1];
            Check.run((String) c[0], () -> {
                JavaRuntime jdk = Jdk.locate("--jdk", option, (String) c[2]);
                Check.eq(c[3], jdk.home(), c[0] + ": its home");
                Check.eq(Binaries.host(), jdk.binary().describe(), c[0] + ": what it runs on");
                Check.isTrue(jdk.feature() >= 17 && jdk.modules().contains("java.base"),
                        c[0] + ": its release, " + jdk.version());
            });
        }
    }
}
