// The JDK whose jlink and jdeps make the runtime: the one given, else the first found where the
// front end looks for its own runtime too.
package vornalix.bundle.runtime;

import java.io.IOException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Optional;
import java.util.TreeSet;
import vornalix.bundle.base.BuildFacts;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.process.Processes;

public final class Jdk {
    /**
     * Where JDKs are on the machines the tool runs on, a "*" standing for every name in its
     * directory (the jar's vornalix/bundle/jdk-places, which the build writes into the front end).
     */
    private static final List<String> PLACES = BuildFacts.lines("jdk-places");

    private Jdk() {}

    /** The JDK {@code option} gives, else that of JAVA_HOME, else the first one found on this machine. */
    public static JavaRuntime locate(String option, Optional<String> given, String javaHome) {
        if (given.isPresent()) {
            return of(option, option + " ", given.get());
        }
        if (javaHome != null && !javaHome.isEmpty()) {
            return of(option, "JAVA_HOME=", javaHome);
        }
        for (Path candidate : candidates()) {
            if (isJdk(candidate)) {
                return of(option, "", candidate.toString());
            }
        }
        throw new BundleException("no JDK found: give " + option + " DIR or set JAVA_HOME");
    }

    /**
     * Every JDK of this machine, JAVA_HOME's first, then those {@link #locate} would look at, each
     * once; those that cannot be read are left out. {@code option} is the one that names a JDK.
     */
    static List<JavaRuntime> all(String option, String javaHome) {
        List<Path> places = new ArrayList<>();
        if (javaHome != null && !javaHome.isEmpty()) {
            places.add(Path.of(javaHome));
        }
        places.addAll(candidates());
        java.util.Map<Path, JavaRuntime> found = new java.util.LinkedHashMap<>();
        for (Path place : places) {
            if (!isJdk(place) && !isJdk(place.resolve("Contents/Home"))) {
                continue;
            }
            try {
                JavaRuntime jdk = of(option, "", place.toString());
                found.putIfAbsent(jdk.home(), jdk);
            } catch (BundleException e) {
                // Not a JDK the tool can use.
            }
        }
        return List.copyOf(found.values());
    }

    private static JavaRuntime of(String option, String source, String dir) {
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
        return JavaRuntime.read(home, option + " " + home, h -> {});
    }

    private static boolean isJdk(Path home) {
        return Files.isExecutable(home.resolve("bin/java")) && Files.isExecutable(home.resolve("bin/jlink"));
    }

    /**
     * macOS's choice, the runtime running the tool (the front end's choice: java on PATH, else
     * the first of the places that runs it), then the places.
     */
    private static List<Path> candidates() {
        List<Path> list = new ArrayList<>();
        String macHome = Processes.outputOf(List.of("/usr/libexec/java_home"));
        if (macHome != null && !macHome.isBlank()) {
            list.add(Path.of(macHome.strip()));
        }
        list.add(Path.of(System.getProperty("java.home")));
        PLACES.forEach(place -> list.addAll(expand(place)));
        return list;
    }

    /** The paths a place names, each "*" component matched by the names of its directory, sorted. */
    static List<Path> expand(String place) {
        List<Path> paths = List.of(Path.of(place).getRoot());
        for (Path part : Path.of(place)) {
            List<Path> next = new ArrayList<>();
            for (Path p : paths) {
                if (part.toString().equals("*")) {
                    next.addAll(entries(p));
                } else {
                    next.add(p.resolve(part));
                }
            }
            paths = next;
        }
        return paths;
    }

    private static TreeSet<Path> entries(Path dir) {
        TreeSet<Path> found = new TreeSet<>();
        try (DirectoryStream<Path> s = Files.newDirectoryStream(dir)) {
            s.forEach(found::add);
        } catch (IOException e) {
            // Not on this system.
        }
        return found;
    }
}
