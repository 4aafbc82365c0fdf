// Signing where codesign exists: inner to outer, all with the hardened runtime, then a strict
// verification of the whole bundle.
package vornalix.bundle;

import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;

final class Signing {
    private static final long SIGN_SECONDS = 600;

    private final Path codesign;
    private final String identity;
    private final Path entitlements;
    private final Path log;

    private Signing(Path codesign, String identity, Path entitlements, Path log) {
        this.codesign = codesign;
        this.identity = identity;
        this.entitlements = entitlements;
        this.log = log;
    }

    /** The codesign command on PATH, or null. */
    static Path codesign() {
        String path = System.getenv("PATH");
        if (path == null) {
            return null;
        }
        for (String dir : path.split(File.pathSeparator)) {
            Path p = Path.of(dir.isEmpty() ? "." : dir, "codesign");
            if (!dir.isEmpty() && Files.isRegularFile(p) && Files.isExecutable(p)) {
                return p;
            }
        }
        return null;
    }

    /** The entitlements: as given, else the installed ones. */
    static Path entitlements(Path given) {
        if (given != null) {
            return given;
        }
        String installed = System.getProperty("vornalix.entitlements", "");
        if (installed.isEmpty() || !Files.isRegularFile(Path.of(installed))) {
            throw new BundleException("no installed entitlements file: give --entitlements FILE");
        }
        return Path.of(installed);
    }

    /**
     * Signs the bundle: each Mach-O file of the runtime (executables with the launcher's
     * entitlements, since they run a JVM too), the runtime bundle, the launcher, the application
     * (which signs its main executable again, so the entitlements are given there too).
     */
    static void sign(Inputs in, Path bundle, Path scratch) {
        Path codesign = codesign();
        if (codesign == null) {
            Main.say("not signed: codesign is not on this system");
            return;
        }
        sign(codesign, bundle, in.name(), in.signId(), entitlements(in.entitlements()), scratch);
    }

    /** Signs the bundle whose launcher is Contents/MacOS/{@code executable}, then verifies it. */
    static void sign(Path codesign, Path bundle, String executable, String identity, Path entitlements,
            Path scratch) {
        Signing s = new Signing(codesign, identity, entitlements, scratch.resolve("sign.log"));
        Path runtime = bundle.resolve("Contents/runtime");
        List<Path> files;
        try (Stream<Path> walk = Files.walk(runtime)) {
            // Links are signed where they point, not once more through the link.
            files = walk.filter(f -> Files.isRegularFile(f, LinkOption.NOFOLLOW_LINKS)).sorted().toList();
        } catch (IOException e) {
            throw new BundleException("cannot list " + runtime + ": " + FileOps.reason(e));
        }
        for (Path f : files) {
            BinaryInfo.readMachO(f).ifPresent(b -> s.sign(f, b.isMachOExecutable()));
        }
        s.sign(runtime, false);
        s.sign(bundle.resolve("Contents/MacOS").resolve(executable), true);
        s.sign(bundle, true);
        Processes.Result r = Processes.run(List.of(codesign.toString(), "--verify", "--deep", "--strict", bundle.toString()),
                null, s.log, null, SIGN_SECONDS);
        if (r.timedOut() || r.exitCode() != 0) {
            throw new BundleException("codesign --verify --deep --strict failed on " + bundle.getFileName() + ": "
                    + Logs.cause(s.log));
        }
        Main.say("signed as " + identity);
    }

    private void sign(Path file, boolean withEntitlements) {
        List<String> command = new ArrayList<>(List.of(codesign.toString(), "--force", "--options", "runtime", "--sign", identity));
        if (withEntitlements) {
            command.addAll(List.of("--entitlements", entitlements.toString()));
        }
        command.add(file.toString());
        Processes.Result r = Processes.run(command, null, log, null, SIGN_SECONDS);
        if (r.timedOut() || r.exitCode() != 0) {
            throw new BundleException("codesign failed on " + file + ": " + Logs.cause(log));
        }
    }
}
