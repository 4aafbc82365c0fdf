// A Java runtime used as it is (--runtime-image): its home, release file and launcher library, and its copy.
package vornalix.bundle;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.Set;
import java.util.TreeSet;
import java.util.stream.Stream;

/**
 * A JDK or JRE home, a jlinked image, or a macOS {@code .jdk}/{@code .jre} bundle (whose home is
 * {@code Contents/Home}). What it runs on comes from its launcher library, its version from
 * {@code release}; nothing of it is run.
 */
record RuntimeImage(Path home, Map<String, String> release, Path launcherLibrary,
                    BinaryInfo binary, Optional<MacOsVersion> minimumMacOs) {
    static final String OPTION = "--runtime-image";

    /**
     * Where a macOS runtime keeps the library the launcher loads, below its home, in the order the
     * launcher looks (cmake/macos-target.cmake, written into the jar).
     */
    static final List<String> MACOS_LAUNCHER_LIBRARIES = BuildFacts.lines("launcher-libraries");

    /** Those, then where a Linux runtime keeps its own. */
    private static final List<String> LAUNCHER_LIBRARIES = Stream.concat(
            MACOS_LAUNCHER_LIBRARIES.stream(), Stream.of("lib/libjli.so", "lib/jli/libjli.so")).toList();

    RuntimeImage {
        release = Map.copyOf(release);
    }

    /** The runtime at {@code dir}, the value of {@code --runtime-image}. */
    static RuntimeImage locate(Path dir) {
        return read(dir, OPTION + " " + dir, true);
    }

    /** What the JDK that jlinks the runtime runs on: a jlinked runtime is the same. */
    static RuntimeImage ofJdk(Jdk jdk) {
        return read(jdk.home(), "--jdk " + jdk.home(), false);
    }

    /** The runtime at {@code dir}; only one to be copied has its links checked. */
    private static RuntimeImage read(Path dir, String what, boolean copied) {
        if (!Files.isDirectory(dir)) {
            throw new BundleException(what + ": " + (Files.exists(dir, LinkOption.NOFOLLOW_LINKS)
                    ? "not a directory" : "no such directory"));
        }
        Path home = dir;
        if (launcherLibrary(home).isEmpty() && Files.isDirectory(dir.resolve("Contents/Home"))) {
            home = dir.resolve("Contents/Home");
        }
        try {
            home = home.toRealPath();
        } catch (IOException e) {
            throw new BundleException(what + ": cannot read: " + FileOps.reason(e));
        }
        Path library = launcherLibrary(home).orElseThrow(() -> new BundleException(what
                + ": not a Java runtime: no " + String.join(", ", LAUNCHER_LIBRARIES)
                + ", nor a runtime in Contents/Home"));
        Map<String, String> release = readRelease(home, what);
        if (!release.containsKey("JAVA_VERSION")) {
            throw new BundleException(what + ": its release file gives no JAVA_VERSION");
        }
        if (copied) {
            checkLinks(home, what);
        }
        BinaryInfo binary = BinaryInfo.read(library);
        Optional<MacOsVersion> minimum = binary.os() == BinaryInfo.Os.MACOS
                ? highestMinimumMacOs(home.resolve("lib"), binary) : Optional.empty();
        return new RuntimeImage(home, release, library, binary, minimum);
    }

    /** The release file's JAVA_VERSION, such as "25.0.3". */
    String javaVersion() {
        return release.get("JAVA_VERSION");
    }

    /** The version's first number (25 for "25.0.3"), 0 when it has none. */
    int feature() {
        return Jdk.feature(javaVersion());
    }

    /** The modules its release file lists (empty when it lists none). */
    Set<String> modules() {
        String list = release.getOrDefault("MODULES", "").trim();
        return list.isEmpty() ? Set.of() : new TreeSet<>(List.of(list.split("\\s+")));
    }

    /**
     * Whether this machine can run the runtime: its operating system, and an architecture this
     * JVM runs as. Nothing of a runtime that cannot is run (no archive dump, no training).
     */
    boolean runsHere() {
        String os = System.getProperty("os.name", "");
        BinaryInfo.Os here = os.startsWith("Mac") ? BinaryInfo.Os.MACOS
                : os.startsWith("Linux") ? BinaryInfo.Os.LINUX : null;
        String arch = switch (System.getProperty("os.arch", "")) {
            case "amd64", "x86_64" -> "x86_64";
            case "aarch64", "arm64" -> "arm64";
            default -> System.getProperty("os.arch", "");
        };
        return binary.os() == here && binary.architectures().contains(arch);
    }

    /** "macOS arm64, x86_64 runtime /path (Java 21.0.2)", for messages. */
    String describe() {
        return binary.describe() + " runtime " + home + " (Java " + javaVersion() + ")";
    }

    private static Optional<Path> launcherLibrary(Path home) {
        return LAUNCHER_LIBRARIES.stream().map(home::resolve).filter(Files::isRegularFile)
                .findFirst();
    }

    private static Map<String, String> readRelease(Path home, String what) {
        List<String> lines;
        try {
            lines = Files.readAllLines(home.resolve("release"));
        } catch (NoSuchFileException e) {
            throw new BundleException(what + ": no release file in " + home);
        } catch (IOException e) {
            throw new BundleException(what + ": cannot read its release file: " + FileOps.reason(e));
        }
        return Release.parse(lines);
    }

    /**
     * The highest minimum macOS of every Mach-O file in lib/, the launcher library among them,
     * in the slices of the launcher library's architectures (the only ones ever loaded).
     */
    private static Optional<MacOsVersion> highestMinimumMacOs(Path lib, BinaryInfo library) {
        Set<String> loaded = library.architectures();
        List<MacOsVersion> found = new ArrayList<>();
        try (Stream<Path> files = Files.walk(lib)) {
            files.filter(f -> Files.isRegularFile(f, LinkOption.NOFOLLOW_LINKS))
                    .flatMap(f -> BinaryInfo.readMachO(f).stream())
                    .flatMap(b -> b.slices().stream())
                    .filter(s -> loaded.contains(s.architecture()))
                    .forEach(s -> s.minimumMacOs().ifPresent(found::add));
        } catch (IOException | java.io.UncheckedIOException e) {
            throw new BundleException(OPTION + " " + lib.getParent() + ": cannot read lib/: "
                    + e.getMessage());
        }
        return found.stream().max(Comparator.naturalOrder());
    }

    /**
     * Refuses, before anything is copied, a link whose target lies outside the home or that
     * points at nothing (the bundle would carry a link into the packager's machine, or a file
     * picked from outside the runtime), and what is neither a file, a directory nor a link.
     */
    private static void checkLinks(Path home, String what) {
        try (Stream<Path> files = Files.walk(home)) {
            files.forEach(file -> {
                if (Files.isSymbolicLink(file)) {
                    linkTarget(home, file, what);
                } else if (!Files.isRegularFile(file) && !Files.isDirectory(file)) {
                    throw new BundleException(what + ": " + home.relativize(file)
                            + " is neither a file, a directory nor a link");
                }
            });
        } catch (IOException | java.io.UncheckedIOException e) {
            throw new BundleException(what + ": cannot read it: " + e.getMessage());
        }
    }

    /**
     * Copies the home to {@code target} (which must not exist): directories, files and their
     * modes and modification times (class-data archives check them), links as links.
     */
    void copyTo(Path target) {
        String what = OPTION + " " + home;
        try {
            FileOps.copyTree(home, target, link -> linkTarget(home, link, what));
        } catch (IOException e) {
            throw new BundleException(what + ": cannot copy it to " + target + ": "
                    + FileOps.reason(e, home, target));
        }
    }

    /**
     * The target to write for a link of the home: as it stands when following it never leaves
     * the home; else (absolute, or climbing out and back in by the home's own name, which the
     * copy does not have) the relative path to where it leads.
     */
    private static Path linkTarget(Path home, Path link, String what) {
        Path written;
        try {
            written = Files.readSymbolicLink(link);
        } catch (IOException e) {
            throw new BundleException(what + ": cannot read the link " + link + ": "
                    + FileOps.reason(e, link));
        }
        String name = home.relativize(link) + " -> " + written;
        Path resolved;
        try {
            resolved = link.toRealPath();
        } catch (IOException e) {
            throw new BundleException(what + ": the link " + name + " points at nothing");
        }
        if (!resolved.startsWith(home)) {
            throw new BundleException(what + ": the link " + name + " leads outside the runtime"
                    + " (to " + resolved + "); use a self-contained runtime, such as one made"
                    + " by jlink");
        }
        return staysInside(home, link.getParent(), written) ? written : link.getParent().relativize(resolved);
    }

    /**
     * Whether following {@code target} from {@code dir}, step by step with the links on the way
     * resolved, stays inside {@code home} at every step.
     */
    private static boolean staysInside(Path home, Path dir, Path target) {
        if (target.isAbsolute()) {
            return false;
        }
        Path at = dir;
        for (Path part : target) {
            String p = part.toString();
            if (p.equals("..")) {
                at = at.getParent();
            } else if (!p.equals(".")) {
                at = at.resolve(p);
                if (Files.isSymbolicLink(at)) {
                    try {
                        at = at.toRealPath();
                    } catch (IOException e) {
                        return false;
                    }
                }
            }
            if (at == null || !at.startsWith(home)) {
                return false;
            }
        }
        return true;
    }
}
