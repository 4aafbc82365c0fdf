// --sign-only: signs a bundle made elsewhere (on Linux, say) where codesign exists, and verifies it.
package vornalix.bundle.make;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.List;
import java.util.stream.Stream;
import vornalix.bundle.base.BuildFacts;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Checks;
import vornalix.bundle.base.Output;
import vornalix.bundle.base.UsageException;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.mac.AppBundle;
import vornalix.bundle.macho.BinaryInfo;
import vornalix.bundle.options.Options;
import vornalix.bundle.request.Installed;
import vornalix.bundle.request.SigningRequest;
import vornalix.bundle.sign.Signing;

public final class SignOnly {
    private SignOnly() {}

    public static void run(Options.Parsed p, Installed installed, Output output) {
        if (p.operands().size() != 1 || p.operands().get(0).isEmpty()) {
            throw new UsageException(Options.SIGN_ONLY + " needs one bundle, Name.app (see " + Options.HELP + ")");
        }
        String given = p.operands().get(0);
        Checks.oneLine("the bundle", given);
        // Absolute: codesign takes no path for an option then (a bundle named -x.app).
        Path bundle = Path.of(given).toAbsolutePath();
        String executable = AppBundle.read(Options.SIGN_ONLY + " " + given, bundle).executable();
        SigningRequest request = SigningRequest.from(p, installed);
        Path codesign = Signing.codesign();
        if (codesign == null) {
            throw new BundleException(Options.SIGN_ONLY + " " + given
                    + ": cannot sign here, codesign is not on this system"
                    + " (it comes with macOS)");
        }
        Path scratch;
        try {
            scratch = Files.createTempDirectory(BuildFacts.PROGRAM + ".");
        } catch (IOException e) {
            throw new BundleException("cannot make a temporary directory: " + FileOps.reason(e));
        }
        try {
            Signing.sign(codesign, bundle, executable, otherLaunchers(bundle, executable),
                    List.of(bundle.resolve("Contents/app")), request.identity(), request.entitlementsFile(scratch),
                    scratch, output);
        } finally {
            FileOps.deleteTree(scratch);
        }
    }

    /** The Mach-O executables in Contents/MacOS beside the launcher: the extra launchers. */
    private static List<String> otherLaunchers(Path bundle, String executable) {
        try (Stream<Path> files = Files.list(bundle.resolve("Contents/MacOS"))) {
            return files.filter(f -> Files.isRegularFile(f, LinkOption.NOFOLLOW_LINKS))
                    .filter(f -> !f.getFileName().toString().equals(executable))
                    .filter(f -> BinaryInfo.readMachO(f).map(BinaryInfo::isMachOExecutable).orElse(false))
                    .map(f -> f.getFileName().toString()).sorted().toList();
        } catch (IOException e) {
            throw new BundleException("cannot list " + bundle.resolve("Contents/MacOS") + ": " + FileOps.reason(e));
        }
    }
}
