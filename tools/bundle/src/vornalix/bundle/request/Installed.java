// The launcher and entitlements a run uses when it is given none: the installed ones.
package vornalix.bundle.request;

import java.io.IOException;
import java.io.InputStream;
import java.io.UncheckedIOException;
import java.net.URISyntaxException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.CodeSource;
import java.util.Properties;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.macho.BinaryInfo;
import vornalix.bundle.options.Options;

/**
 * The installed launcher, the macOS launcher a kit made on Linux installs beside it, and the
 * entitlements file; null when not known.
 */
public record Installed(Path launcher, Path macosLauncher, Path entitlements) {
    public Installed(Path launcher, Path entitlements) {
        this(launcher, null, entitlements);
    }

    /**
     * The command's: those the front end names in the system properties of the tool's own JVM
     * (the build tree's lie elsewhere than the installed ones), else those beside the jar.
     */
    public static Installed forCommand() {
        Installed beside = besideJar();
        return new Installed(property("vornalix.launcher", beside.launcher()),
                property("vornalix.macos-launcher", beside.macosLauncher()),
                property("vornalix.entitlements", beside.entitlements()));
    }

    private static Path property(String name, Path otherwise) {
        String value = System.getProperty(name, "");
        return value.isEmpty() ? otherwise : Path.of(value);
    }

    /** Those of the install layout, found from where the tool's jar lies; none when not in a jar. */
    public static Installed besideJar() {
        CodeSource source = Installed.class.getProtectionDomain().getCodeSource();
        if (source == null) {
            return new Installed(null, null);
        }
        Path jar;
        try {
            jar = Path.of(source.getLocation().toURI());
        } catch (URISyntaxException | IllegalArgumentException e) {
            return new Installed(null, null);
        }
        return Files.isRegularFile(jar) ? inLayout(jar.getParent(), layout()) : new Installed(null, null);
    }

    /** The installed files from the directory of the jar, by the layout's relative paths. */
    public static Installed inLayout(Path jarDir, Properties layout) {
        String macos = layout.getProperty("macos-launcher");
        return new Installed(jarDir.resolve(layout.getProperty("launcher")).normalize(),
                macos == null ? null : jarDir.resolve(macos).normalize(),
                jarDir.resolve(layout.getProperty("entitlements")).normalize());
    }

    /** The install layout the build wrote into the jar. */
    private static Properties layout() {
        Properties p = new Properties();
        try (InputStream in = Installed.class.getResourceAsStream("/vornalix/bundle/installed")) {
            if (in == null) {
                throw new IllegalStateException("the tool's jar lacks vornalix/bundle/installed");
            }
            p.load(in);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
        return p;
    }

    /** The launcher of a run given no --launcher. */
    Path launcherOrRefuse() {
        Path f = launcher != null ? launcher : Path.of("vornalix-launcher");
        if (launcher == null || !Files.isRegularFile(f)) {
            throw new BundleException("no installed launcher at " + f + ": give " + Options.LAUNCHER + " FILE");
        }
        return f;
    }

    /**
     * The launcher of a run given no --launcher, for a runtime of {@code os}: the installed one
     * when it is for that system, else the macOS launcher beside it for a macOS runtime; a macOS
     * runtime with neither is refused in a line that says how a kit gets one.
     */
    Path launcherFor(BinaryInfo.Os os) {
        Path host = launcherOrRefuse();
        if (os != BinaryInfo.Os.MACOS || BinaryInfo.read(host).os() == BinaryInfo.Os.MACOS) {
            return host;
        }
        if (macosLauncher == null || !Files.isRegularFile(macosLauncher)) {
            throw new BundleException("no macOS launcher installed beside the installed launcher " + host
                    + " (" + BinaryInfo.read(host).describe() + "): the kit's build makes one where the"
                    + " macOS cross toolchain can be had, or give " + Options.LAUNCHER + " a macOS launcher");
        }
        return macosLauncher;
    }

    /** The entitlements of a run given no --entitlements. */
    public Path entitlementsOrRefuse() {
        if (entitlements == null || !Files.isRegularFile(entitlements)) {
            throw new BundleException("no installed entitlements file: give " + Options.ENTITLEMENTS + " FILE");
        }
        return entitlements;
    }
}
