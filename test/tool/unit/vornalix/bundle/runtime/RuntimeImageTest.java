// RuntimeImage: every layout of a runtime found, its release and libraries read, its copy exact and closed.
package vornalix.bundle.runtime;

import static vornalix.bundle.testing.Binaries.ARM64;
import static vornalix.bundle.testing.Binaries.X86_64;
import static vornalix.bundle.testing.Binaries.buildVersion;
import static vornalix.bundle.testing.Binaries.machO;
import static vornalix.bundle.testing.Binaries.universal;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.List;
import java.util.Optional;
import java.util.spi.ToolProvider;
import java.util.stream.Stream;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.macho.MacOsVersion;
import vornalix.bundle.testing.Binaries;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.TempDir;

public final class RuntimeImageTest {
    public static void main(String[] args) throws Exception {
        byte[] arm11 = machO(ARM64, buildVersion(1, "11.0"));
        byte[] jvm12 = machO(ARM64, buildVersion(1, "12.0"));
        try (TempDir tmp = new TempDir()) {
            locate(tmp, arm11, jvm12);
            refusals(tmp, arm11);
            copies(tmp, arm11);
            releaseValues(tmp);
        }
        machineRuntimes();
        Check.done();
    }

    /** A release file's values, quoted or not, read alike for a JDK and a runtime used as it is. */
    private static void releaseValues(TempDir tmp) throws Exception {
        Path home = tmp.resolve("release-values");
        Files.createDirectories(home);
        Files.writeString(home.resolve("release"), "# a comment\nJAVA_VERSION=17.0.2\nMODULES=\"java.base java.sql\"\n"
                + "IMPLEMENTOR=\"\"\nNOT A VALUE\n");
        Check.eq("17.0.2", JavaRuntime.at(home).version(), "an unquoted JAVA_VERSION, as the JDK's version");
        Check.eq(java.util.Map.of("JAVA_VERSION", "17.0.2", "MODULES", "java.base java.sql", "IMPLEMENTOR", ""),
                Release.read(home), "the release file's values");
    }

    /** The layouts a runtime comes in, and what is read from each. */
    private static void locate(TempDir tmp, byte[] arm11, byte[] jvm12) throws Exception {
        Path bundle = tmp.resolve("temurin.jdk");
        Path home = Binaries.runtime(bundle, "21.0.2", universal(false, arm11, 14,
                machO(X86_64, buildVersion(1, "10.15")), 12));
        Check.run("a .jdk bundle", () -> {
            JavaRuntime image = RuntimeImage.locate("--runtime-image", bundle);
            Check.eq(home, image.home(), "a .jdk bundle's home is Contents/Home");
            Check.eq("macOS arm64, x86_64", image.binary().describe(), "its architectures");
            Check.eq("21.0.2", image.version(), "its version from release");
            Check.eq(21, image.feature(), "its feature version");
            Check.isTrue(image.modules().contains("java.logging"), "its modules from release");
            Check.eq(Optional.of(new MacOsVersion(11, 0, 0)), image.minimumMacOs(),
                    "its minimum macOS, the highest of its slices");
            Check.eq(image.home(), RuntimeImage.locate("--runtime-image", home).home(), "its home given directly");
            if (System.getProperty("os.name").startsWith("Linux")) {
                Check.isTrue(!image.runsHere(), "a macOS runtime does not run on Linux");
            }
        });

        // The highest minimum of every Mach-O file in lib/; other files there are not binaries.
        Path jre = Binaries.runtime(tmp.resolve("jre"), "17.0.10", arm11);
        Binaries.write(jre.resolve("lib/server/libjvm.dylib"), jvm12);
        Binaries.write(jre.resolve("lib/server/Foo.class"), Binaries.classFile());
        Files.writeString(jre.resolve("lib/jvm.cfg"), "-server KNOWN\n");
        Files.createSymbolicLink(jre.resolve("lib/libjvm.dylib"), Path.of("server/libjvm.dylib"));
        Check.run("a runtime whose libjvm needs macOS 12", () -> Check.eq(
                Optional.of(new MacOsVersion(12, 0, 0)), RuntimeImage.locate("--runtime-image", jre).minimumMacOs(),
                "the runtime's minimum is its libjvm's"));

        Path jli = tmp.resolve("jli");
        Binaries.write(jli.resolve("lib/jli/libjli.dylib"), arm11);
        Files.writeString(jli.resolve("release"), "JAVA_VERSION=17.0.2\n");
        Check.run("lib/jli/libjli.dylib, an unquoted version", () -> {
            JavaRuntime image = RuntimeImage.locate("--runtime-image", jli);
            Check.eq(jli.resolve("lib/jli/libjli.dylib"), image.launcherLibrary(), "lib/jli/");
            Check.eq(17, image.feature(), "its feature version");
        });
    }

    private static void refusals(TempDir tmp, byte[] arm11) throws Exception {
        Path file = Files.writeString(tmp.resolve("a-file"), "x");
        Path empty = Files.createDirectories(tmp.resolve("empty"));
        Path noRelease = tmp.resolve("no-release");
        Binaries.write(noRelease.resolve("lib/libjli.dylib"), arm11);
        Path noVersion = tmp.resolve("no-version");
        Binaries.write(noVersion.resolve("lib/libjli.so"), Binaries.elf(62, false));
        Files.writeString(noVersion.resolve("release"), "IMPLEMENTOR=\"x\"\n");
        Path badLibrary = tmp.resolve("bad-library");
        Binaries.write(badLibrary.resolve("lib/libjli.dylib"), Binaries.classFile());
        Files.writeString(badLibrary.resolve("release"), "JAVA_VERSION=\"17\"\n");
        Object[][] cases = {
                {tmp.resolve("missing"), "--runtime-image " + tmp.resolve("missing")
                        + ": no such directory"},
                {file, "--runtime-image " + file + ": not a directory"},
                {empty, "--runtime-image " + empty + ": not a Java runtime: no lib/libjli.dylib"},
                {noRelease, ": no release file in"},
                {noVersion, ": its release file gives no JAVA_VERSION"},
                {badLibrary, "lib/libjli.dylib: not a Mach-O file: a Java class file"}};
        for (Object[] c : cases) {
            Check.fails(BundleException.class, (String) c[1], "refused: " + c[0],
                    () -> RuntimeImage.locate("--runtime-image", (Path) c[0]));
        }
    }

    /** Files, modes, times and links copied as they are; links out of the runtime refused. */
    private static void copies(TempDir tmp, byte[] arm11) throws Exception {
        Path home = Binaries.runtime(tmp.resolve("src.jdk"), "25", arm11);
        Path java = Binaries.write(home.resolve("bin/java"), "#!/bin/sh\n".getBytes());
        Files.setPosixFilePermissions(java, PosixFilePermissions.fromString("rwxr-x--x"));
        FileTime old = FileTime.fromMillis(1_000_000_000_000L);
        Files.setLastModifiedTime(home.resolve("lib/libjli.dylib"), old);
        Path modules = Binaries.write(home.resolve("lib/modules"), new byte[] {1, 2, 3});
        Files.setPosixFilePermissions(modules, PosixFilePermissions.fromString("r--r--r--"));
        Files.setLastModifiedTime(modules, old);
        Files.createSymbolicLink(home.resolve("lib/libjli.so"), Path.of("libjli.dylib"));
        Files.createSymbolicLink(home.resolve("legal"), Path.of("lib"));
        Files.createSymbolicLink(home.resolve("bin/java-abs"), java);
        // Out of the home and back in by the names above it, which the copy does not have.
        Files.createSymbolicLink(home.resolve("lib/back"), Path.of("../../../../src.jdk/Contents/Home/release"));
        Path sealed = Files.createDirectories(home.resolve("conf/sealed"));
        Files.writeString(sealed.resolve("java.security"), "x=1\n");
        Files.setPosixFilePermissions(sealed, PosixFilePermissions.fromString("r-xr-xr-x"));
        Files.setLastModifiedTime(sealed, old);

        Path copy = tmp.resolve("copy");
        Check.run("a copy keeps files, modes, times and links", () -> {
            RuntimeImage.copy("--runtime-image", RuntimeImage.locate("--runtime-image", home.getParent().getParent()), copy);
            for (String f : List.of("bin/java", "lib/modules", "lib/libjli.dylib", "release",
                    "conf/sealed/java.security", "conf/sealed")) {
                Path a = home.resolve(f);
                Path b = copy.resolve(f);
                Check.eq(Files.getPosixFilePermissions(a), Files.getPosixFilePermissions(b),
                        f + ": mode");
                Check.eq(Files.getLastModifiedTime(a), Files.getLastModifiedTime(b),
                        f + ": modification time");
                if (Files.isRegularFile(a)) {
                    Check.eq(Files.readAllBytes(a), Files.readAllBytes(b), f + ": content");
                }
            }
            Check.eq(Path.of("libjli.dylib"), Files.readSymbolicLink(copy.resolve("lib/libjli.so")),
                    "a relative link stays as it is");
            Check.eq(Path.of("lib"), Files.readSymbolicLink(copy.resolve("legal")),
                    "a link to a directory stays a link");
            Check.eq(Path.of("java"), Files.readSymbolicLink(copy.resolve("bin/java-abs")),
                    "an absolute link into the runtime becomes relative");
            Check.eq(Path.of("../release"), Files.readSymbolicLink(copy.resolve("lib/back")),
                    "a link that leaves the runtime and comes back leads there within it");
            Check.isTrue(Files.isRegularFile(copy.resolve("lib/back")), "and reaches its file in the copy");
        });
        Check.fails(BundleException.class, "cannot copy it to " + copy, "a target that exists",
                () -> RuntimeImage.copy("--runtime-image", RuntimeImage.locate("--runtime-image", home), copy));

        Path outsideFile = Files.writeString(tmp.resolve("secret"), "not for the bundle");
        Object[][] links = {
                {"an absolute link out", outsideFile, "leads outside the runtime (to " + outsideFile},
                {"a relative link out", Path.of("../../../../../secret"), "leads outside the runtime"},
                {"a link to nothing", Path.of("gone"), "points at nothing"}};
        for (Object[] c : links) {
            Path link = home.resolve("lib/security/cacerts");
            Files.createDirectories(link.getParent());
            Files.deleteIfExists(link);
            Files.createSymbolicLink(link, (Path) c[1]);
            Path target = tmp.resolve("out-" + c[0]);
            Check.fails(BundleException.class, "the link lib/security/cacerts -> " + c[1] + " "
                    + c[2], (String) c[0], () -> RuntimeImage.copy("--runtime-image", RuntimeImage.locate("--runtime-image", home), target));
            Check.isTrue(!Files.exists(target, LinkOption.NOFOLLOW_LINKS),
                    c[0] + ": refused before anything is copied");
            Files.delete(link);
        }
    }

    /** This machine's JDKs as runtimes, and a runtime jlinked here copied and started. */
    private static void machineRuntimes() throws Exception {
        // A distribution's JDK may link into /etc (Debian's cacerts); it cannot go into a bundle.
        for (Path jdk : Binaries.machineJdks()) {
            Optional<Path> out;
            try (Stream<Path> files = Files.walk(jdk)) {
                out = files.filter(Files::isSymbolicLink).filter(l -> {
                    try {
                        return !l.toRealPath().startsWith(jdk.toRealPath());
                    } catch (IOException e) {
                        return true;
                    }
                }).findFirst();
            }
            if (out.isPresent()) {
                Check.fails(BundleException.class, "the link " + jdk.relativize(out.get()),
                        "the JDK " + jdk + " links outside itself", () -> RuntimeImage.locate("--runtime-image", jdk));
                continue;
            }
            Check.run("the JDK " + jdk, () -> {
                JavaRuntime image = RuntimeImage.locate("--runtime-image", jdk);
                Check.eq(Binaries.host(), image.binary().describe(), jdk + ": from libjli.so");
                Check.isTrue(image.modules().contains("java.base"), jdk + ": its modules");
                Check.eq(Optional.empty(), image.minimumMacOs(), jdk + ": no macOS minimum");
            });
        }
        Optional<ToolProvider> jlink = ToolProvider.findFirst("jlink");
        if (jlink.isEmpty()) {
            System.out.println("no jlink in this runtime: the copy of a real runtime is not made");
            return;
        }
        Check.run("a jlinked runtime, copied, starts", () -> {
            try (TempDir tmp = new TempDir()) {
                Path image = tmp.resolve("image");
                int status = jlink.get().run(System.out, System.err, "--add-modules",
                        "java.base", "--output", image.toString(), "--strip-debug",
                        "--no-header-files", "--no-man-pages");
                Check.eq(0, status, "jlink made the runtime");
                JavaRuntime runtime = RuntimeImage.locate("--runtime-image", image);
                Check.eq(Runtime.version().feature(), runtime.feature(), "its version");
                Check.isTrue(runtime.runsHere(), "a runtime jlinked here runs here");
                Path copy = tmp.resolve("copy");
                RuntimeImage.copy("--runtime-image", runtime, copy);
                Process p = new ProcessBuilder(copy.resolve("bin/java").toString(), "-version")
                        .redirectErrorStream(true).start();
                String out = new String(p.getInputStream().readAllBytes());
                Check.eq(0, p.waitFor(), "the copy's java -version: " + out);
            }
        });
    }
}
