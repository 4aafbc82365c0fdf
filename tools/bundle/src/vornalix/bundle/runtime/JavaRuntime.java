// A Java home and what it is: its release facts and, once read, its launcher library and what it runs on.
package vornalix.bundle.runtime;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.Set;
import java.util.TreeSet;
import java.util.function.Consumer;
import java.util.stream.Stream;
import vornalix.bundle.base.BuildFacts;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.macho.BinaryInfo;
import vornalix.bundle.macho.MacOsVersion;

/**
 * A JDK or JRE home, a jlinked image, or a macOS {@code .jdk}/{@code .jre} bundle (whose home is
 * {@code Contents/Home}): the JDK jlink runs from, a runtime used as it is, or the runtime a
 * bundle carries. Its version comes from {@code release}; what it runs on from its launcher
 * library, which {@link #at} does not read ({@code launcherLibrary} and {@code binary} are null
 * then, and {@code minimumMacOs} empty). Nothing of it is run.
 */
public record JavaRuntime(Path home, Map<String, String> release, Path launcherLibrary, BinaryInfo binary,
                   Optional<MacOsVersion> minimumMacOs) {
    /**
     * Where a macOS runtime keeps the library the launcher loads, below its home, in the order the
     * launcher looks (cmake/macos-target.cmake, written into the jar).
     */
    static final List<String> MACOS_LAUNCHER_LIBRARIES = BuildFacts.lines("launcher-libraries");

    /** Those, then where a Linux runtime keeps its own. */
    private static final List<String> LAUNCHER_LIBRARIES = Stream.concat(
            MACOS_LAUNCHER_LIBRARIES.stream(), Stream.of("lib/libjli.so", "lib/jli/libjli.so")).toList();

    public JavaRuntime {
        release = Map.copyOf(release);
    }

    /** The runtime at {@code home} by its release file alone, which it may lack. */
    public static JavaRuntime at(Path home) {
        Map<String, String> release;
        try {
            release = Release.read(home);
        } catch (IOException | RuntimeException e) {
            release = Map.of();
        }
        return new JavaRuntime(home, release, null, null, Optional.empty());
    }

    /**
     * The runtime at {@code dir}, with its launcher library and what it runs on; {@code what}
     * starts each refusal, and {@code check} sees the home before its binaries are read.
     */
    static JavaRuntime read(Path dir, String what, Consumer<Path> check) {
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
        check.accept(home);
        BinaryInfo binary = BinaryInfo.read(library);
        Optional<MacOsVersion> minimum = binary.os() == BinaryInfo.Os.MACOS
                ? highestMinimumMacOs(home.resolve("lib"), binary, what) : Optional.empty();
        return new JavaRuntime(home, release, library, binary, minimum);
    }

    /**
     * Whether the runtime is still in its archive (a .tar.gz given as {@code --runtime-image},
     * whose path is its home): its minimum macOS is read once it is unpacked.
     */
    public boolean packed() {
        return Files.isRegularFile(home);
    }

    /** The release file's JAVA_VERSION, such as "25.0.3"; "" when it gives none. */
    public String version() {
        return release.getOrDefault("JAVA_VERSION", "");
    }

    public String versionOr(String unknown) {
        return version().isEmpty() ? unknown : version();
    }

    /** The version's first number (25 for "25.0.3"), 0 when it has none. */
    public int feature() {
        String version = version();
        int end = 0;
        while (end < version.length() && Character.isDigit(version.charAt(end))) {
            end++;
        }
        return end == 0 ? 0 : Integer.parseInt(version.substring(0, end));
    }

    /** The modules its release file lists (empty when it lists none). */
    public Set<String> modules() {
        String list = release.getOrDefault("MODULES", "").trim();
        return list.isEmpty() ? Set.of() : new TreeSet<>(List.of(list.split("\\s+")));
    }

    /**
     * Whether this machine can run the runtime: its operating system, and an architecture this
     * JVM runs as. Nothing of a runtime that cannot is run (no archive dump, no training).
     */
    public boolean runsHere() {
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

    /** True when this is the runtime running the tool, so its tools can run in this process. */
    boolean runsThisTool() {
        try {
            return Files.isSameFile(home, Path.of(System.getProperty("java.home")));
        } catch (IOException e) {
            return false;
        }
    }

    /** "macOS arm64, x86_64 runtime /path (Java 21.0.2)", for messages. */
    public String describe() {
        return binary.describe() + " runtime " + home + " (Java " + version() + ")";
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
     * in the slices of the launcher library's architectures (the only ones ever loaded);
     * {@code what} starts the refusal of a lib/ that cannot be read.
     */
    private static Optional<MacOsVersion> highestMinimumMacOs(Path lib, BinaryInfo library, String what) {
        Set<String> loaded = library.architectures();
        List<MacOsVersion> found = new ArrayList<>();
        try {
            RuntimeImage.forEachEntry(lib, (f, attrs) -> {
                if (attrs.isRegularFile()) {
                    BinaryInfo.readMachO(f).stream()
                            .flatMap(b -> b.slices().stream())
                            .filter(s -> loaded.contains(s.architecture()))
                            .forEach(s -> s.minimumMacOs().ifPresent(found::add));
                }
            });
        } catch (IOException | java.io.UncheckedIOException e) {
            throw new BundleException(what + ": cannot read lib/: " + e.getMessage());
        }
        return found.stream().max(Comparator.naturalOrder());
    }
}
