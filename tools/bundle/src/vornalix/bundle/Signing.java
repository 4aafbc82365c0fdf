// Signing where codesign exists: inner to outer, all with the hardened runtime, then a strict
// verification of the whole bundle.
package vornalix.bundle;

import java.io.IOException;
import java.io.InputStream;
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
        return Processes.onPath("codesign", System.getenv("PATH")).orElse(null);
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
     * entitlements and the added ones, since they run a JVM too), the runtime bundle, each
     * Mach-O file of the shipped content, the extra launchers and the launcher, the application
     * (which signs its main executable again, so the entitlements are given there too).
     */
    static void sign(Inputs in, Path bundle, Path scratch) {
        Path codesign = codesign();
        if (codesign == null) {
            Main.say("not signed: codesign is not on this system");
            return;
        }
        Path entitlements = in.shipping().entitlementsFile(entitlements(in.entitlements()), scratch);
        Signing s = new Signing(codesign, in.signId(), entitlements, scratch.resolve("sign.log"));
        Path runtime = bundle.resolve("Contents/runtime");
        s.signMachO(runtime);
        s.sign(runtime, false);
        // No Mach-O file lies in Contents/app but the shipped content's, so this serves a bundle
        // made elsewhere too.
        s.signMachO(bundle.resolve("Contents/app"));
        for (ExtraLauncher l : in.shipping().launchers()) {
            s.sign(bundle.resolve("Contents/MacOS").resolve(l.name()), true);
        }
        s.sign(bundle.resolve("Contents/MacOS").resolve(in.name()), true);
        s.sign(bundle, true);
        Processes.Result r = Processes.run(List.of(codesign.toString(), "--verify", "--deep", "--strict", bundle.toString()),
                null, s.log, null, SIGN_SECONDS);
        if (r.timedOut() || r.exitCode() != 0) {
            throw new BundleException("codesign --verify --deep --strict failed on " + bundle.getFileName() + ": "
                    + Logs.cause(s.log));
        }
        Main.say("signed as " + in.signId());
    }

    /**
     * Each Mach-O file at or below {@code top} (not through links): executables with the
     * launcher's entitlements, since they may run a JVM too.
     */
    private void signMachO(Path top) {
        List<Path> files;
        try (Stream<Path> walk = Files.walk(top)) {
            files = walk.filter(f -> Files.isRegularFile(f, LinkOption.NOFOLLOW_LINKS))
                    .sorted().toList();
        } catch (IOException e) {
            throw new BundleException("cannot list " + top + ": " + FileOps.reason(e));
        }
        for (Path f : files) {
            MachO kind = MachO.of(f);
            if (kind != MachO.NONE) {
                sign(f, kind == MachO.EXECUTABLE);
            }
        }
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

    /** What a file is to the signer, from its first bytes. */
    enum MachO {
        NONE, EXECUTABLE, OTHER;

        private static final int MH_EXECUTE = 2;

        static MachO of(Path file) {
            try (InputStream in = Files.newInputStream(file)) {
                byte[] h = in.readNBytes(32);
                if (h.length < 16) {
                    return NONE;
                }
                long magicBE = u32(h, 0, false);
                long magicLE = u32(h, 0, true);
                if (magicLE == 0xfeedfacfL || magicLE == 0xfeedfaceL) {
                    return u32(h, 12, true) == MH_EXECUTE ? EXECUTABLE : OTHER;
                }
                if (magicBE == 0xfeedfacfL || magicBE == 0xfeedfaceL) {
                    return u32(h, 12, false) == MH_EXECUTE ? EXECUTABLE : OTHER;
                }
                // A universal file; a Java class file has the same magic but a version above 40.
                if ((magicBE == 0xcafebabeL || magicBE == 0xcafebabfL) && u32(h, 4, false) < 40) {
                    long offset = u32(h, 8 + 8, false);
                    return firstSliceType(file, offset) == MH_EXECUTE ? EXECUTABLE : OTHER;
                }
                return NONE;
            } catch (IOException e) {
                return NONE;
            }
        }

        private static long firstSliceType(Path file, long offset) throws IOException {
            try (InputStream in = Files.newInputStream(file)) {
                in.skipNBytes(offset);
                byte[] h = in.readNBytes(16);
                return h.length < 16 ? -1 : u32(h, 12, u32(h, 0, true) == 0xfeedfacfL || u32(h, 0, true) == 0xfeedfaceL);
            }
        }

        private static long u32(byte[] b, int at, boolean little) {
            long v = 0;
            for (int i = 0; i < 4; i++) {
                int byteAt = little ? at + 3 - i : at + i;
                v = (v << 8) | (b[byteAt] & 0xff);
            }
            return v;
        }
    }
}
