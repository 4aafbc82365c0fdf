// A JDK's jmods given to link the bundle's runtime from (--jmods): the system, architectures and
// version they are for, the modules they hold, and the JDK whose jlink may link them.
package vornalix.bundle.runtime;

import java.io.IOException;
import java.io.InputStream;
import java.lang.module.ModuleDescriptor;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.Set;
import java.util.TreeSet;
import java.util.stream.Stream;
import java.util.zip.ZipEntry;
import java.util.zip.ZipInputStream;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.macho.BinaryInfo;

/**
 * The jmods of {@code dir}, given by {@code option}: {@code version} is java.base's ("25.0.1"), {@code binary} what its
 * launcher library runs on, {@code modules} the modules there. A macOS JDK's jmods link a macOS
 * runtime on Linux, with the modules chosen as for any bundle. Given as the vendor's .tar.gz of
 * them, {@code archive} is that file (and {@code dir} too, until they are unpacked).
 */
public record Jmods(String option, Path dir, String version, BinaryInfo binary, Set<String> modules, Path archive) {
    public Jmods {
        modules = Set.copyOf(modules);
    }

    /**
     * The jmods {@code option} gives: that directory, or the jmods directory of the JDK it names,
     * or an archive of them, read within the bounds of a runtime's archive, unpacked only by
     * {@link #unpackedIn}.
     */
    public static Jmods read(String option, Path given) {
        String what = option + " " + given;
        if (RuntimeArchive.isArchive(given)) {
            RuntimeArchive.JmodsListing listing = RuntimeArchive.readJmods(given, what);
            Path archive = given.toAbsolutePath();
            try {
                return of(option, archive, listing.modules(), what, archive + ": " + RuntimeArchive.JAVA_BASE_JMOD,
                        new java.io.ByteArrayInputStream(listing.javaBase()), archive);
            } catch (IOException e) {
                throw new BundleException(what + ": cannot read its " + RuntimeArchive.JAVA_BASE_JMOD + ": "
                        + e.getMessage());
            }
        }
        Path dir = Stream.of(given, given.resolve("jmods"), given.resolve("Contents/Home/jmods"))
                .filter(d -> Files.isRegularFile(d.resolve("java.base.jmod"))).findFirst()
                .orElseThrow(() -> new BundleException(what + ": no java.base.jmod there, nor in its jmods"
                        + " or Contents/Home/jmods: give the jmods directory of the JDK the runtime is for,"
                        + " or a .tar.gz of it"));
        try {
            dir = dir.toRealPath();
        } catch (IOException e) {
            throw new BundleException(what + ": cannot read: " + FileOps.reason(e));
        }
        Set<String> modules = new TreeSet<>();
        try (DirectoryStream<Path> s = Files.newDirectoryStream(dir, "*.jmod")) {
            s.forEach(f -> modules.add(f.getFileName().toString().replaceFirst("\\.jmod$", "")));
        } catch (IOException e) {
            throw new BundleException(what + ": cannot read: " + FileOps.reason(e));
        }
        Path base = dir.resolve("java.base.jmod");
        try (InputStream in = Files.newInputStream(base)) {
            return of(option, dir, modules, what, base.toString(), in, null);
        } catch (IOException e) {
            throw new BundleException(what + ": cannot read " + base + ": " + FileOps.reason(e));
        }
    }

    /** The facts of java.base.jmod's bytes, {@code base} for messages. */
    private static Jmods of(String option, Path dir, Set<String> modules, String what, String base, InputStream jmod,
            Path archive) throws IOException {
        // A jmod is a zip after its four-byte header.
        if (jmod.readNBytes(4).length != 4) {
            throw new BundleException(what + ": " + base + " is no jmod");
        }
        List<String> libraries = new ArrayList<>(JavaRuntime.MACOS_LAUNCHER_LIBRARIES);
        libraries.add("lib/libjli.so");
        String version = null;
        BinaryInfo binary = null;
        try (ZipInputStream zip = new ZipInputStream(jmod)) {
            for (ZipEntry e; (e = zip.getNextEntry()) != null && (version == null || binary == null); ) {
                if (e.getName().equals("classes/module-info.class")) {
                    version = ModuleDescriptor.read(new java.io.ByteArrayInputStream(
                            zip.readNBytes(RuntimeArchive.MAX_READ_BYTES))).rawVersion().orElseThrow(
                                    () -> new BundleException(what + ": " + base + " gives java.base no version"));
                } else if (binary == null && libraries.contains(e.getName())) {
                    binary = BinaryInfo.read(base + ": " + e.getName(), zip.readNBytes(RuntimeArchive.MAX_READ_BYTES));
                }
            }
        } catch (RuntimeException e) {
            if (e instanceof BundleException b) {
                throw b;
            }
            throw new BundleException(what + ": cannot read " + base + ": " + e.getMessage());
        }
        if (version == null) {
            throw new BundleException(what + ": " + base + " holds no module descriptor");
        }
        if (binary == null) {
            throw new BundleException(what + ": " + base + " holds no launcher library ("
                    + String.join(", ", libraries) + ")");
        }
        return new Jmods(option, dir, version, binary, modules, archive);
    }

    /** The jmods as a directory jlink reads: given as an archive, unpacked into {@code scratch}. */
    public Jmods unpackedIn(Path scratch) {
        if (archive == null) {
            return this;
        }
        Path unpacked = scratch.resolve("jmods");
        RuntimeArchive.unpack(archive, unpacked, option + " " + archive, RuntimeArchive.Holds.JMODS);
        return new Jmods(option, unpacked, version, binary, modules, null);
    }

    /** The runtime they link, as far as it is known before it is linked. */
    public JavaRuntime target() {
        return new JavaRuntime(dir, Map.of("JAVA_VERSION", version, "MODULES", String.join(" ", modules)), null,
                binary, Optional.empty());
    }

    /** "macOS arm64 jmods /path (Java 25.0.1)", for messages. */
    public String describe() {
        return binary.describe() + " jmods " + dir + " (Java " + version + ")";
    }

    /**
     * The JDK whose jlink links them: one of their feature, interim and update version, since
     * jlink links only its own release's modules well: the one {@code jdkOption} gives, else JAVA_HOME's, else
     * the first such JDK on this machine; refused in a line that names the version wanted.
     */
    public JavaRuntime linker(String jdkOption, Optional<String> given, String javaHome) {
        String wanted = release(version);
        String refusal = option + " " + dir + " are of Java " + version + ": jlink must be of Java " + wanted;
        if (given.isPresent()) {
            JavaRuntime jdk = Jdk.locate(jdkOption, given, javaHome);
            if (!release(jdk.version()).equals(wanted)) {
                throw new BundleException(refusal + ", and " + jdkOption + " " + jdk.home() + " is of Java " + jdk.version());
            }
            return jdk;
        }
        List<String> seen = new ArrayList<>();
        for (JavaRuntime jdk : Jdk.all(jdkOption, javaHome)) {
            if (release(jdk.version()).equals(wanted)) {
                return jdk;
            }
            seen.add(jdk.versionOr("?") + " at " + jdk.home());
        }
        throw new BundleException(refusal + " (found " + (seen.isEmpty() ? "no JDK" : String.join(", ", seen))
                + "): give " + jdkOption + " a JDK " + wanted);
    }

    /** A version's feature, interim and update numbers, "17.0.15" of "17.0.15+6" or "17" (17.0.0). */
    static String release(String version) {
        String numbers = version.split("[+-]", 2)[0];
        String[] parts = numbers.split("\\.");
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < 3; i++) {
            String p = i < parts.length && parts[i].matches("[0-9]+") ? parts[i] : "0";
            b.append(i == 0 ? "" : ".").append(Integer.parseInt(p));
        }
        return b.toString();
    }
}
