// The JDK whose jlink and jdeps make the runtime: the one given, else the first found.
package vornalix.bundle;

import java.io.IOException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Optional;
import java.util.TreeSet;

final class Jdk {
    private Jdk() {}

    /** The JDK of {@code --jdk}, else of JAVA_HOME, else the first one found on this machine. */
    static JavaRuntime locate(Optional<String> option, String javaHome) {
        if (option.isPresent()) {
            return of("--jdk ", option.get());
        }
        if (javaHome != null && !javaHome.isEmpty()) {
            return of("JAVA_HOME=", javaHome);
        }
        for (Path candidate : candidates()) {
            if (isJdk(candidate)) {
                return of("", candidate.toString());
            }
        }
        throw new BundleException("no JDK found: give --jdk DIR or set JAVA_HOME");
    }

    private static JavaRuntime of(String source, String dir) {
        Path home = Path.of(dir);
        if (!Files.isDirectory(home)) {
            throw new BundleException(source + dir + ": no such directory");
        }
        // A macOS JDK bundle (.jdk) has its home in Contents/Home.
        Path bundled = home.resolve("Contents/Home");
        if (!Files.exists(home.resolve("bin/java")) && Files.isExecutable(bundled.resolve("bin/java"))) {
            home = bundled;
        }
        if (!Files.isExecutable(home.resolve("bin/java"))) {
            throw new BundleException(source + dir + ": no bin/java, not a JDK");
        }
        if (!Files.isExecutable(home.resolve("bin/jlink"))) {
            throw new BundleException(source + dir + ": no bin/jlink (a runtime, not a JDK)");
        }
        try {
            home = home.toRealPath();
        } catch (IOException e) {
            throw new BundleException("cannot enter the JDK directory: " + dir);
        }
        // What it runs on: a runtime it jlinks runs on the same.
        return JavaRuntime.read(home, "--jdk " + home, h -> {});
    }

    private static boolean isJdk(Path home) {
        return Files.isExecutable(home.resolve("bin/java")) && Files.isExecutable(home.resolve("bin/jlink"));
    }

    private static List<Path> candidates() {
        List<Path> list = new ArrayList<>();
        String macHome = Processes.outputOf(List.of("/usr/libexec/java_home"));
        if (macHome != null && !macHome.isBlank()) {
            list.add(Path.of(macHome.strip()));
        }
        // The runtime running the tool: the front end found it through PATH when nothing else.
        list.add(Path.of(System.getProperty("java.home")));
        list.add(Path.of("/usr/lib/jvm/default-java"));
        list.addAll(sorted(Path.of("/usr/lib/jvm"), null));
        list.addAll(sorted(Path.of("/Library/Java/JavaVirtualMachines"), "Contents/Home"));
        return list;
    }

    private static List<Path> sorted(Path dir, String below) {
        TreeSet<Path> found = new TreeSet<>();
        try (DirectoryStream<Path> s = Files.newDirectoryStream(dir)) {
            for (Path p : s) {
                found.add(below == null ? p : p.resolve(below));
            }
        } catch (IOException e) {
            // Not on this system.
        }
        return new ArrayList<>(found);
    }
}
