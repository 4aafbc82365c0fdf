// RuntimeArchive: a vendor's .tar.gz of a macOS runtime read and unpacked as written by GNU tar and
// bsdtar, and every archive that could lead out, or is no runtime, refused before anything is written.
package vornalix.bundle.runtime;

import static vornalix.bundle.testing.Binaries.ARM64;
import static vornalix.bundle.testing.Binaries.buildVersion;
import static vornalix.bundle.testing.Binaries.machO;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.List;
import java.util.Optional;
import java.util.concurrent.TimeUnit;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.testing.Binaries;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.TempDir;

public final class RuntimeArchiveTest {
    private static final byte[] LIBJLI = machO(ARM64, buildVersion(1, "12.0"));
    private static final String LONG_DIR = "legal/" + "a-rather-long-directory-name-".repeat(5) + "x";

    public static void main(String[] args) throws Exception {
        try (TempDir tmp = new TempDir()) {
            for (String[] writer : List.of(new String[] {"tar", "--format=gnu"},
                    new String[] {"tar", "--format=pax"}, new String[] {"bsdtar", "--format=pax"})) {
                Check.run("written by " + String.join(" ", writer), () -> readAndUnpack(tmp, writer));
            }
            refusals(tmp);
            jmodsRefusals(tmp);
        }
        Check.done();
    }

    /** A vendor's layout: jdk-N.jdk/Contents/Home with links, long names and other parts beside it. */
    private static Path vendorTree(Path root) throws IOException {
        Path jdk = root.resolve("jdk-25.0.1.jdk");
        Path home = Binaries.runtime(jdk, "25.0.1", LIBJLI);
        Binaries.write(home.resolve("lib/server/libjvm.dylib"), LIBJLI);
        Files.createSymbolicLink(home.resolve("lib/libjvm.dylib"), Path.of("server/libjvm.dylib"));
        Files.createDirectories(home.resolve(LONG_DIR));
        Files.writeString(home.resolve(LONG_DIR + "/LICENSE"), "licence\n");
        Files.setPosixFilePermissions(home.resolve(LONG_DIR + "/LICENSE"), PosixFilePermissions.fromString("r--r--r--"));
        Files.setLastModifiedTime(home.resolve("release"), FileTime.fromMillis(1_600_000_000_000L));
        Files.createDirectories(home.resolve("bin"));
        Binaries.write(home.resolve("bin/java"), LIBJLI);
        Files.setPosixFilePermissions(home.resolve("bin/java"), PosixFilePermissions.fromString("rwxr-xr-x"));
        // Beside the home, not unpacked: the bundle's own link to its library and its signature.
        Files.createDirectories(jdk.resolve("Contents/MacOS"));
        Files.createSymbolicLink(jdk.resolve("Contents/MacOS/libjli.dylib"), Path.of("../Home/lib/libjli.dylib"));
        Files.writeString(jdk.resolve("Contents/Info.plist"), "<plist/>\n");
        return home;
    }

    private static void readAndUnpack(TempDir tmp, String[] writer) throws Exception {
        Path dir = tmp.resolve("tree-" + writer[0] + writer[1].substring(9));
        Path home = vendorTree(dir);
        Path archive = dir.resolve("jdk.tar.gz");
        run(dir, writer[0], writer[1], "-czf", archive.toString(), "jdk-25.0.1.jdk");

        Check.isTrue(RuntimeArchive.isArchive(archive), "a .tar.gz is taken as an archive");
        Check.isTrue(!RuntimeArchive.isArchive(home), "a directory is not");
        JavaRuntime runtime = RuntimeArchive.read(archive, "--runtime-image jdk.tar.gz");
        Check.eq("25.0.1", runtime.version(), "its version, from the release file in the archive");
        Check.eq("macOS arm64", runtime.binary().describe(), "what its launcher library runs on");
        Check.isTrue(runtime.packed(), "still packed: its home is the archive");

        Path target = dir.resolve("unpacked/Home");
        RuntimeArchive.unpack(archive, target, "--runtime-image jdk.tar.gz");
        Check.eq(List.of("bin", "bin/java", "legal", LONG_DIR, LONG_DIR + "/LICENSE", "lib",
                "lib/libjli.dylib", "lib/libjvm.dylib", "lib/server", "lib/server/libjvm.dylib", "release"),
                listing(target), "the home's entries and no others");
        Check.eq(Path.of("server/libjvm.dylib"), Files.readSymbolicLink(target.resolve("lib/libjvm.dylib")),
                "a link stays the link it was");
        Check.eq(Files.readString(home.resolve("release")), Files.readString(target.resolve("release")), "a file's bytes");
        Check.eq(FileTime.fromMillis(1_600_000_000_000L), Files.getLastModifiedTime(target.resolve("release")),
                "a file's modification time");
        Check.eq("rwxr-xr-x", PosixFilePermissions.toString(Files.getPosixFilePermissions(target.resolve("bin/java"))),
                "an executable's mode");
        Check.eq("rw-r--r--", PosixFilePermissions.toString(Files.getPosixFilePermissions(target.resolve(LONG_DIR + "/LICENSE"))),
                "a read-only file stays readable and becomes writable by its owner, as a copy's would");
        Check.eq(Optional.of(new vornalix.bundle.macho.MacOsVersion(12, 0, 0)), RuntimeImage.locate("--runtime-image", target).minimumMacOs(),
                "the unpacked runtime's minimum macOS, from its libraries");
    }

    /** Each archive is refused, in a line that says why, and nothing is written. */
    private static void refusals(TempDir tmp) throws Exception {
        record Case(String what, String message, Builder build) {}
        List<Case> cases = new ArrayList<>();
        cases.add(new Case("an absolute name", "has an absolute name", (dir, out) -> {
            Path home = vendorTree(dir);
            run(dir, "tar", "-czPf", out.toString(), "jdk-25.0.1.jdk", home.resolve("release").toString());
        }));
        cases.add(new Case("a name climbing out", "leads out of the archive (..)", (dir, out) -> {
            vendorTree(dir.resolve("w"));
            Files.writeString(dir.resolve("evil"), "x");
            run(dir.resolve("w"), "tar", "-czPf", out.toString(), "jdk-25.0.1.jdk", "jdk-25.0.1.jdk/../../evil");
        }));
        cases.add(new Case("an absolute link", "-> /etc/passwd is absolute", (dir, out) -> {
            Files.createSymbolicLink(vendorTree(dir).resolve("lib/passwd"), Path.of("/etc/passwd"));
            run(dir, "tar", "-czf", out.toString(), "jdk-25.0.1.jdk");
        }));
        cases.add(new Case("a link out of the runtime", "leads outside the runtime", (dir, out) -> {
            Files.createSymbolicLink(vendorTree(dir).resolve("lib/info"), Path.of("../../Info.plist"));
            run(dir, "tar", "-czf", out.toString(), "jdk-25.0.1.jdk");
        }));
        cases.add(new Case("a link through a link", "leads through the link", (dir, out) -> {
            Path home = vendorTree(dir);
            // Each looks inside on its own; the second climbs from where the first leads: out.
            Files.createSymbolicLink(home.resolve("lib/up"), Path.of(".."));
            Files.createSymbolicLink(home.resolve("lib/out"), Path.of("up/../.."));
            run(dir, "tar", "-czf", out.toString(), "jdk-25.0.1.jdk");
        }));
        cases.add(new Case("an entry inside a link", "lies inside", (dir, out) -> {
            Path first = vendorTree(dir.resolve("a"));
            Files.createSymbolicLink(first.resolve("lib/etc"), Path.of("server"));
            vendorTree(dir.resolve("b"));
            Path second = dir.resolve("b/jdk-25.0.1.jdk/Contents/Home/lib/etc");
            Files.createDirectories(second);
            Files.writeString(second.resolve("f"), "x");
            Path tar = dir.resolve("x.tar");
            run(dir.resolve("a"), "tar", "-cf", tar.toString(), "jdk-25.0.1.jdk");
            run(dir.resolve("b"), "tar", "-rf", tar.toString(), "jdk-25.0.1.jdk/Contents/Home/lib/etc/f");
            gzip(tar, out);
        }));
        cases.add(new Case("a name twice", "is in the archive twice", (dir, out) -> {
            vendorTree(dir);
            Path tar = dir.resolve("x.tar");
            run(dir, "tar", "-cf", tar.toString(), "jdk-25.0.1.jdk");
            run(dir, "tar", "-rf", tar.toString(), "jdk-25.0.1.jdk/Contents/Home/release");
            gzip(tar, out);
        }));
        cases.add(new Case("a hard link", "is a hard link", (dir, out) -> {
            Path home = vendorTree(dir);
            Files.createLink(home.resolve("lib/again.dylib"), home.resolve("lib/libjli.dylib"));
            run(dir, "tar", "-czf", out.toString(), "jdk-25.0.1.jdk");
        }));
        cases.add(new Case("a FIFO", "is a FIFO", (dir, out) -> {
            run(vendorTree(dir), "mkfifo", "lib/pipe");
            run(dir, "tar", "-czf", out.toString(), "jdk-25.0.1.jdk");
        }));
        cases.add(new Case("a link target a Mac cannot hold", "which a Mac cannot hold", (dir, out) -> {
            Files.createSymbolicLink(vendorTree(dir).resolve("lib/long"), Path.of("x/".repeat(512) + "y"));
            run(dir, "tar", "-czf", out.toString(), "jdk-25.0.1.jdk");
        }));
        cases.add(new Case("no runtime", "holds no macOS Java runtime", (dir, out) -> {
            Files.createDirectories(dir.resolve("docs"));
            Files.writeString(dir.resolve("docs/README"), "x");
            run(dir, "tar", "-czf", out.toString(), "docs");
        }));
        cases.add(new Case("two runtimes", "holds more than one runtime", (dir, out) -> {
            vendorTree(dir);
            Binaries.runtime(dir.resolve("jdk-21.jdk"), "21.0.2", LIBJLI);
            run(dir, "tar", "-czf", out.toString(), "jdk-25.0.1.jdk", "jdk-21.jdk");
        }));
        cases.add(new Case("cut short", "cut short", (dir, out) -> {
            vendorTree(dir);
            Path whole = dir.resolve("whole.tar.gz");
            run(dir, "tar", "-czf", whole.toString(), "jdk-25.0.1.jdk");
            byte[] bytes = Files.readAllBytes(whole);
            Files.write(out, java.util.Arrays.copyOf(bytes, bytes.length / 2));
        }));
        cases.add(new Case("a gzip file that holds no tar", "not a tar archive", (dir, out) -> {
            Path text = dir.resolve("notes");
            Files.writeString(text, "just some text that is long enough to fill a block\n".repeat(20));
            gzip(text, out);
        }));
        int n = 0;
        for (Case c : cases) {
            Path dir = tmp.resolve("refused-" + n++);
            Files.createDirectories(dir);
            Path archive = dir.resolve("jdk.tar.gz");
            Check.run(c.what(), () -> {
                c.build().make(dir, archive);
                Check.fails(BundleException.class, c.message(), c.what(),
                        () -> RuntimeArchive.read(archive, "--runtime-image jdk.tar.gz"));
                Path target = dir.resolve("unpacked");
                Check.fails(BundleException.class, c.message(), c.what() + ", unpacked",
                        () -> RuntimeArchive.unpack(archive, target, "--runtime-image jdk.tar.gz"));
                Check.isTrue(!Files.exists(target, LinkOption.NOFOLLOW_LINKS), c.what() + ": nothing unpacked");
            });
        }
    }

    /** An archive of jmods is read by the same rules, and holds one jmods directory. */
    private static void jmodsRefusals(TempDir tmp) throws Exception {
        record Case(String what, String message, Builder build) {}
        List<Case> cases = List.of(
                new Case("no java.base.jmod", "holds no java.base.jmod", (dir, out) -> {
                    Files.createDirectories(dir.resolve("jdk/jmods"));
                    Files.writeString(dir.resolve("jdk/jmods/java.desktop.jmod"), "x");
                    run(dir, "tar", "-czf", out.toString(), "jdk");
                }),
                new Case("two jmods directories", "more than one jmods directory", (dir, out) -> {
                    for (String d : List.of("a/jmods", "b/jmods")) {
                        Files.createDirectories(dir.resolve(d));
                        Files.writeString(dir.resolve(d).resolve("java.base.jmod"), "x");
                    }
                    run(dir, "tar", "-czf", out.toString(), "a", "b");
                }),
                new Case("a name climbing out", "leads out of the archive (..)", (dir, out) -> {
                    Files.createDirectories(dir.resolve("w/jmods"));
                    Files.writeString(dir.resolve("w/jmods/java.base.jmod"), "x");
                    Files.writeString(dir.resolve("evil"), "x");
                    run(dir.resolve("w"), "tar", "-czPf", out.toString(), "jmods", "jmods/../../evil");
                }));
        for (Case c : cases) {
            Check.run("jmods: " + c.what(), () -> {
                Path dir = tmp.resolve("jmods-" + c.what().replace(' ', '-'));
                Files.createDirectories(dir);
                Path archive = dir.resolve("jmods.tar.gz");
                c.build().make(dir, archive);
                Check.fails(BundleException.class, c.message(), c.what(),
                        () -> RuntimeArchive.readJmods(archive, "--jmods jmods.tar.gz"));
                Path target = dir.resolve("unpacked");
                Check.fails(BundleException.class, c.message(), c.what() + ", unpacked",
                        () -> RuntimeArchive.unpack(archive, target, "--jmods jmods.tar.gz", RuntimeArchive.Holds.JMODS));
                Check.isTrue(!Files.exists(target, LinkOption.NOFOLLOW_LINKS), c.what() + ": nothing unpacked");
            });
        }
    }

    @FunctionalInterface
    private interface Builder {
        void make(Path dir, Path archive) throws Exception;
    }

    private static List<String> listing(Path dir) throws IOException {
        try (var walk = Files.walk(dir)) {
            return walk.filter(p -> !p.equals(dir)).map(p -> dir.relativize(p).toString()).sorted().toList();
        }
    }

    private static void gzip(Path file, Path out) throws Exception {
        try (var in = Files.newInputStream(file);
                var gz = new java.util.zip.GZIPOutputStream(Files.newOutputStream(out))) {
            in.transferTo(gz);
        }
    }

    private static void run(Path dir, String... command) throws Exception {
        Process p = new ProcessBuilder(command).directory(dir.toFile()).redirectErrorStream(true).start();
        String output = new String(p.getInputStream().readAllBytes());
        if (!p.waitFor(60, TimeUnit.SECONDS) || p.exitValue() != 0) {
            throw new IllegalStateException(String.join(" ", command) + " failed: " + output);
        }
    }
}
