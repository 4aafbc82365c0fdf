// The JDK whose jlink and jdeps make the runtime: where it is, its version, its modules.
package vornalix.bundle;

import java.io.IOException;
import java.net.URI;
import java.nio.file.DirectoryStream;
import java.nio.file.FileSystem;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.TreeSet;
import java.util.stream.Stream;

/** A JDK home with its release version ("25.0.3", or "" when unknown) and feature (25, or 0). */
record Jdk(Path home, String version, int feature) {
    private static final Map<Path, FileSystem> OPENED = new HashMap<>();

    /** The JDK of {@code --jdk}, else of JAVA_HOME, else the first one found on this machine. */
    static Jdk locate(Optional<String> option, String javaHome) {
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

    private static Jdk of(String source, String dir) {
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
        String version = releaseVersion(home);
        return new Jdk(home, version, feature(version));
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

    /** JAVA_VERSION of a Java home's release file, "" when it has none. */
    static String releaseVersion(Path home) {
        try {
            return Release.read(home).getOrDefault("JAVA_VERSION", "");
        } catch (IOException | RuntimeException e) {
            return "";
        }
    }

    static int feature(String version) {
        int end = 0;
        while (end < version.length() && Character.isDigit(version.charAt(end))) {
            end++;
        }
        return end == 0 ? 0 : Integer.parseInt(version.substring(0, end));
    }

    /** True when this JDK is the one running the tool, so its tools can run in this process. */
    boolean runsThisTool() {
        try {
            return Files.isSameFile(home, Path.of(System.getProperty("java.home")));
        } catch (IOException e) {
            return false;
        }
    }

    /** The JDK's modules as a file system: /modules/NAME/... (the jrt file system). */
    FileSystem modules() {
        try {
            if (runsThisTool()) {
                return FileSystems.getFileSystem(URI.create("jrt:/"));
            }
            synchronized (OPENED) {
                FileSystem fs = OPENED.get(home);
                if (fs == null) {
                    fs = FileSystems.newFileSystem(URI.create("jrt:/"), Map.of("java.home", home.toString()));
                    OPENED.put(home, fs);
                }
                return fs;
            }
        } catch (IOException | RuntimeException e) {
            throw new BundleException("cannot read the modules of the JDK " + home + ": " + e.getMessage());
        }
    }

    /** The names of the JDK's modules. */
    TreeSet<String> moduleNames() {
        TreeSet<String> names = new TreeSet<>();
        try (Stream<Path> s = Files.list(modules().getPath("/modules"))) {
            s.forEach(p -> names.add(p.getFileName().toString()));
        } catch (IOException e) {
            throw new BundleException("cannot list the modules of the JDK " + home);
        }
        return names;
    }

    /** The module of the JDK that holds a class ("a.b.C"), if any. */
    Optional<String> moduleOfClass(String className) {
        String file = className.replace('.', '/') + ".class";
        for (String m : moduleNames()) {
            if (Files.isRegularFile(modules().getPath("/modules", m, file))) {
                return Optional.of(m);
            }
        }
        return Optional.empty();
    }

    String describe() {
        return home + (version.isEmpty() ? "" : " (Java " + version + ")");
    }
}
