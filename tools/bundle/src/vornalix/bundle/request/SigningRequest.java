// How a run signs: the identity, and the entitlements the launcher and the runtime's executables
// are signed with, checked before anything is made.
package vornalix.bundle.request;

import java.nio.file.Path;
import java.util.List;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Checks;
import vornalix.bundle.base.Output;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.mac.Entitlements;
import vornalix.bundle.options.Options;
import vornalix.bundle.sign.Signing;

/**
 * How to sign: {@code identity}, and the launcher's entitlements, those of --entitlements
 * ({@code given}, null when not given) else the installed ones, with the --entitlement keys
 * {@code added}.
 */
public record SigningRequest(String identity, Path given, Installed installed, List<String> added) {
    public SigningRequest {
        added = List.copyOf(added);
    }

    public static SigningRequest from(Options.Parsed p, Installed installed) {
        Path given = p.value(Options.ENTITLEMENTS).map(s -> Checks.inputFile(Options.ENTITLEMENTS.name(),
                s)).orElse(null);
        List<String> added = p.all(Options.ENTITLEMENT);
        Entitlements.check(Options.ENTITLEMENT.name(), added);
        if (given != null) {
            // Read as signing will read it, wherever signing happens.
            Entitlements.merged(Options.ENTITLEMENT.name(), given, added);
        }
        return new SigningRequest(p.value(Options.SIGN).orElse("-"), given, installed, added);
    }

    /** Refuses an identity other than ad hoc where the bundle being made cannot be signed. */
    public void refuseWhereNothingSigns() {
        if (!identity.equals("-") && Signing.codesign() == null) {
            throw new BundleException(Options.SIGN + " " + identity
                    + ": codesign is not on this system, so nothing can be"
                    + " signed here (sign the bundle on a Mac with " + Options.SIGN_ONLY + ")");
        }
    }

    /** The entitlements file to sign with: the base one, or a merged copy in {@code scratch}. */
    public Path entitlementsFile(Path scratch) {
        Path base = given != null ? given : installed.entitlementsOrRefuse();
        if (added.isEmpty()) {
            return base;
        }
        Path merged = scratch.resolve("entitlements.plist");
        FileOps.write(merged, Entitlements.merged(Options.ENTITLEMENT.name(), base, added));
        return merged;
    }

    /**
     * Signs the bundle: each Mach-O file of the runtime (executables with the launcher's
     * entitlements and the added ones, since they run a JVM too), the runtime bundle, each
     * Mach-O file of the shipped content, the extra launchers and the launcher, the application
     * (which signs its main executable again, so the entitlements are given there too). False
     * where the system has no codesign.
     */
    public boolean sign(String executable, Shipping shipping, Path bundle, Path scratch, Output output) {
        Path codesign = Signing.codesign();
        if (codesign == null) {
            output.say("not signed: codesign is not on this system");
            return false;
        }
        Path entitlements = entitlementsFile(scratch);
        List<Path> content = shipping.appContent().items().stream()
                .map(item -> bundle.resolve("Contents/app").resolve(item.name())).toList();
        List<String> launchers = shipping.launchers().stream().map(ExtraLauncher::name).toList();
        Signing.sign(codesign, bundle, executable, launchers, content, identity, entitlements, scratch, output);
        return true;
    }
}
