// Signing where codesign exists: inner to outer, all with the hardened runtime, then a strict
// verification of the whole bundle.
package vornalix.bundle.sign;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Output;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.files.Tree;
import vornalix.bundle.macho.BinaryInfo;
import vornalix.bundle.process.Logs;
import vornalix.bundle.process.Processes;

public final class Signing {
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
    public static Path codesign() {
        return Processes.onPath("codesign", System.getenv("PATH")).orElse(null);
    }

    /**
     * Signs the bundle whose launcher is Contents/MacOS/{@code executable}, beside it the other
     * launchers, with the Mach-O files at or below each of {@code content}, then verifies it.
     */
    public static void sign(Path codesign, Path bundle, String executable, List<String> otherLaunchers,
            List<Path> content, String identity, Path entitlements, Path scratch, Output output) {
        long started = System.nanoTime();
        ownFilesOnly(bundle);
        Signing s = new Signing(codesign, identity, entitlements, scratch.resolve("sign.log"));
        Path runtime = bundle.resolve("Contents/runtime");
        s.signMachO(runtime);
        s.sign(runtime, false);
        for (Path top : content) {
            s.signMachO(top);
        }
        for (String l : otherLaunchers) {
            s.sign(bundle.resolve("Contents/MacOS").resolve(l), true);
        }
        s.sign(bundle.resolve("Contents/MacOS").resolve(executable), true);
        s.sign(bundle, true);
        Processes.Result r = Processes.run(List.of(codesign.toString(), "--verify", "--deep", "--strict", bundle.toString()),
                null, s.log, null, SIGN_SECONDS);
        if (r.timedOut() || r.exitCode() != 0) {
            throw new BundleException("codesign --verify --deep --strict failed on " + bundle.getFileName() + ": "
                    + Logs.causeOrNone(s.log));
        }
        output.phase("signed as " + identity, started);
    }

    /** The directories whose files are signed, or that hold them: none of them may be a link. */
    private static final List<String> SIGNED_DIRECTORIES = List.of("Contents", "Contents/MacOS",
            "Contents/runtime", "Contents/runtime/Contents", "Contents/runtime/Contents/Home", "Contents/app");

    /**
     * Refuses, before anything is signed, a bundle whose signed directories are links or that
     * holds a link leading out of it: signing through them would sign files that are not the
     * bundle's, with the launcher's entitlements. {@code bundle} is absolute, as every path
     * handed to codesign is (a bundle named -x.app is no option then).
     */
    static void ownFilesOnly(Path bundle) {
        String name = bundle.getFileName().toString();
        for (String dir : SIGNED_DIRECTORIES) {
            if (Files.isSymbolicLink(bundle.resolve(dir))) {
                throw new BundleException("cannot sign " + name + ": its " + dir + " is a link, so its files"
                        + " are not the bundle's own");
            }
        }
        Path real;
        try {
            real = bundle.toRealPath();
        } catch (IOException e) {
            throw new BundleException("cannot sign " + name + ": " + FileOps.reason(e, bundle));
        }
        try {
            for (Path link : Tree.links(real)) {
                Path reached;
                try {
                    reached = link.toRealPath();
                } catch (IOException e) {
                    reached = link.getParent().resolve(Files.readSymbolicLink(link)).normalize();
                }
                if (!reached.startsWith(real)) {
                    throw new BundleException("cannot sign " + name + ": the link " + real.relativize(link)
                            + " -> " + Files.readSymbolicLink(link) + " leads out of the bundle");
                }
            }
        } catch (IOException | java.io.UncheckedIOException e) {
            throw new BundleException("cannot sign " + name + ": cannot list it: " + e.getMessage());
        }
    }

    /**
     * Signs a disk image with the bundle's identity where codesign exists: no hardened runtime
     * or entitlements, which only code has. An ad hoc identity leaves the image unsigned.
     */
    public static void signImage(Path image, String identity, Path scratch) {
        Path codesign = codesign();
        // An image's signature tells Gatekeeper who made it; an ad hoc one tells it nothing.
        if (codesign == null || identity.equals("-")) {
            return;
        }
        Path log = scratch.resolve("sign.log");
        List<String> command = new ArrayList<>(List.of(codesign.toString(), "--force"));
        command.addAll(identityArguments(identity));
        command.add(image.toString());
        Processes.Result r = Processes.run(command, null, log, null, SIGN_SECONDS);
        if (r.timedOut() || r.exitCode() != 0) {
            throw new BundleException("codesign failed on " + image.getFileName() + ": " + Logs.causeOrNone(log));
        }
    }

    /**
     * The notary service takes only what is signed with a secure timestamp; an ad hoc
     * signature cannot have one.
     */
    private static List<String> identityArguments(String identity) {
        return identity.equals("-") ? List.of("--sign", identity) : List.of("--timestamp", "--sign", identity);
    }

    /**
     * Each Mach-O file at or below {@code top} (not through links): executables with the
     * launcher's entitlements, since they may run a JVM too.
     */
    private void signMachO(Path top) {
        List<Path> files;
        try {
            files = Tree.files(top);
        } catch (IOException e) {
            throw new BundleException("cannot list " + top + ": " + FileOps.reason(e));
        }
        for (Path f : files) {
            BinaryInfo.readMachO(f).ifPresent(b -> sign(f, b.isMachOExecutable()));
        }
    }

    private void sign(Path file, boolean withEntitlements) {
        List<String> command = new ArrayList<>(List.of(codesign.toString(), "--force", "--options", "runtime"));
        command.addAll(identityArguments(identity));
        if (withEntitlements) {
            command.addAll(List.of("--entitlements", entitlements.toString()));
        }
        command.add(file.toString());
        Processes.Result r = Processes.run(command, null, log, null, SIGN_SECONDS);
        if (r.timedOut() || r.exitCode() != 0) {
            throw new BundleException("codesign failed on " + file + ": " + Logs.causeOrNone(log));
        }
    }
}
