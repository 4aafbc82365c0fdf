// LauncherFit: the launcher slices a runtime can use, LSMinimumSystemVersion, and launchers refused.
package vornalix.bundle.runtime;

import static vornalix.bundle.testing.Binaries.ARM64;
import static vornalix.bundle.testing.Binaries.X86_64;
import static vornalix.bundle.testing.Binaries.buildVersion;
import static vornalix.bundle.testing.Binaries.machO;
import static vornalix.bundle.testing.Binaries.universal;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.List;
import java.util.Set;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.macho.BinaryInfo;
import vornalix.bundle.testing.Binaries;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.TempDir;

public final class LauncherFitTest {
    record Fits(String what, byte[] launcher, byte[] libjli, byte[] libjvm,
                BinaryInfo.Format format, Set<String> architectures, String minimum) {}

    record Refused(String what, byte[] launcher, byte[] libjli, String message) {}

    public static void main(String[] args) throws Exception {
        byte[] arm = machO(ARM64, buildVersion(1, "11.0"));
        byte[] x86 = machO(X86_64, buildVersion(1, "10.15"));
        byte[] both = universal(false, arm, 14, x86, 12);
        byte[] arm12 = machO(ARM64, buildVersion(1, "12.0"));
        byte[] x86At13 = machO(X86_64, buildVersion(1, "13.0"));
        byte[] elf = Binaries.elf(62, false);
        List<Fits> fits = List.of(
                new Fits("a universal launcher, an arm64 runtime", both, arm, null,
                        BinaryInfo.Format.MACH_O, Set.of("arm64"), "11.0"),
                new Fits("a universal launcher, an x86_64 runtime of macOS 10.15", both, x86,
                        null, BinaryInfo.Format.MACH_O, Set.of("x86_64"), "10.15"),
                new Fits("a universal launcher, a universal runtime", both, both, null,
                        BinaryInfo.Format.UNIVERSAL, Set.of("arm64", "x86_64"), "11.0"),
                new Fits("the minimum of the slice dropped does not count", both,
                        machO(ARM64, buildVersion(1, "11.0")),
                        universal(false, arm, 14, x86At13, 12), BinaryInfo.Format.MACH_O,
                        Set.of("arm64"), "11.0"),
                new Fits("a runtime whose libjvm needs macOS 12", both, arm, arm12,
                        BinaryInfo.Format.MACH_O, Set.of("arm64"), "12.0"),
                new Fits("an arm64 launcher that needs more than the runtime",
                        machO(ARM64, buildVersion(1, "14.2")), arm, null,
                        BinaryInfo.Format.MACH_O, Set.of("arm64"), "14.2"),
                new Fits("the Linux launcher with a Linux runtime", elf, elf, null,
                        BinaryInfo.Format.ELF, Set.of("x86_64"),
                        LauncherFit.DEFAULT_MINIMUM_SYSTEM_VERSION));
        List<Refused> refused = List.of(
                new Refused("an arm64 launcher, a universal runtime", arm, both,
                        "(macOS arm64) cannot start the macOS arm64, x86_64 runtime"),
                new Refused("an arm64 launcher, an x86_64 runtime", arm, x86,
                        ": the launcher has no x86_64"),
                new Refused("the Linux launcher, a macOS runtime", elf, arm,
                        "(Linux x86_64) cannot start the macOS arm64 runtime"),
                new Refused("a macOS launcher, a Linux runtime", both, elf,
                        ": give --launcher a Linux launcher"),
                new Refused("a launcher that is a script", "#!/bin/sh\n".getBytes(), arm,
                        "not a Mach-O, universal or ELF file"));

        try (TempDir tmp = new TempDir()) {
            int n = 0;
            for (Fits c : fits) {
                Path dir = tmp.resolve("fits" + n++);
                Check.run(c.what(), () -> {
                    Path launcher = Binaries.write(dir.resolve("launcher"), c.launcher());
                    Path home = Binaries.runtime(dir.resolve("rt"), "21", c.libjli());
                    if (c.libjvm() != null) {
                        Binaries.write(home.resolve("lib/server/libjvm.dylib"), c.libjvm());
                    }
                    LauncherFit fit = LauncherFit.of("--launcher", "--launcher", launcher,
                            RuntimeImage.locate("--runtime-image", home));
                    Check.eq(c.minimum(), fit.minimumSystemVersion(),
                            c.what() + ": LSMinimumSystemVersion");
                    Path installed = dir.resolve("MacOS/App");
                    Files.createDirectories(installed.getParent());
                    fit.write(installed);
                    BinaryInfo info = BinaryInfo.read(installed);
                    Check.eq(c.format(), info.format(), c.what() + ": format");
                    Check.eq(c.architectures(), info.architectures(), c.what() + ": slices");
                    Check.eq("rwxr-xr-x", PosixFilePermissions.toString(
                            Files.getPosixFilePermissions(installed)), c.what() + ": mode");
                });
            }
            for (Refused c : refused) {
                Path dir = tmp.resolve("refused" + n++);
                Path launcher = Binaries.write(dir.resolve("launcher"), c.launcher());
                Path home = Binaries.runtime(dir.resolve("rt"), "21", c.libjli());
                BundleException e = Check.fails(BundleException.class, c.message(), c.what(),
                        () -> LauncherFit.of("--launcher", "--launcher", launcher, RuntimeImage.locate("--runtime-image", home)));
                if (e != null && !c.message().startsWith("not a")) {
                    Check.isTrue(e.getMessage().startsWith("--launcher " + launcher + " (")
                            && e.getMessage().contains(" runtime " + home + " (Java 21)"),
                            c.what() + ": the line names the launcher and the runtime: "
                                    + e.getMessage());
                }
            }
        }
        Check.done();
    }
}
