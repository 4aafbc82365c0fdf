// Installed: which installed launcher a run given no --launcher takes for each runtime's system.
package vornalix.bundle.request;

import static vornalix.bundle.testing.Binaries.ARM64;
import static vornalix.bundle.testing.Binaries.X86_64;
import static vornalix.bundle.testing.Binaries.machO;
import static vornalix.bundle.testing.Binaries.universal;

import java.nio.file.Path;
import java.util.Properties;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.macho.BinaryInfo.Os;
import vornalix.bundle.testing.Binaries;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.TempDir;

public final class InstalledTest {
    public static void main(String[] args) throws Exception {
        try (TempDir tmp = new TempDir()) {
            Path linux = Binaries.write(tmp.resolve("libexec/vornalix/vornalix-launcher"), Binaries.elf(62, false));
            Path mac = Binaries.write(tmp.resolve("libexec/vornalix/vornalix-launcher-macos"),
                    universal(false, machO(ARM64), 14, machO(X86_64), 12));
            Path missing = tmp.resolve("libexec/vornalix/none");

            Installed kit = new Installed(linux, mac, null);
            Check.eq(linux, kit.launcherFor(Os.LINUX), "a Linux runtime: the host's launcher");
            Check.eq(mac, kit.launcherFor(Os.MACOS), "a macOS runtime: the macOS launcher beside it");
            Installed macHost = new Installed(mac, missing, null);
            Check.eq(mac, macHost.launcherFor(Os.MACOS), "a Mac's kit: its own launcher is the macOS one");
            Check.fails(BundleException.class, "no macOS launcher installed beside the installed launcher "
                    + linux + " (Linux x86_64): the kit's build makes one where the macOS cross toolchain can be had,"
                    + " or give --launcher a macOS launcher", "a kit built without the cross toolchain",
                    () -> new Installed(linux, missing, null).launcherFor(Os.MACOS));

            // The layout the build writes into the jar, from the jar's directory.
            Properties layout = new Properties();
            layout.setProperty("launcher", "../../libexec/vornalix/vornalix-launcher");
            layout.setProperty("macos-launcher", "../../libexec/vornalix/vornalix-launcher-macos");
            layout.setProperty("entitlements", "launcher.entitlements");
            Installed laidOut = Installed.inLayout(tmp.resolve("share/vornalix"), layout);
            Check.eq(mac, laidOut.macosLauncher(), "the macOS launcher's place in the install layout");
        }
        Check.done();
    }
}
