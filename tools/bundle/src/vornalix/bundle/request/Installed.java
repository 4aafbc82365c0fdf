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
import vornalix.bundle.options.Options;

/** The installed launcher and entitlements file; null when not known. */
public record Installed(Path launcher, Path entitlements) {
    /**
     * The command's: those the front end names in the system properties of the tool's own JVM
     * (the build tree's lie elsewhere than the installed ones), else those beside the jar.
     */
    public static Installed forCommand() {
        Installed beside = besideJar();
        return new Installed(property("vornalix.launcher", beside.launcher()),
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
        return new Installed(jarDir.resolve(layout.getProperty("launcher")).normalize(),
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

    /** The entitlements of a run given no --entitlements. */
    public Path entitlementsOrRefuse() {
        if (entitlements == null || !Files.isRegularFile(entitlements)) {
            throw new BundleException("no installed entitlements file: give " + Options.ENTITLEMENTS + " FILE");
        }
        return entitlements;
    }
}
