// MachOSlices: the slices kept are the source's bytes, at their alignment; nothing else is written.
package vornalix.bundle.macho;

import static vornalix.bundle.testing.Binaries.ARM64;
import static vornalix.bundle.testing.Binaries.I386;
import static vornalix.bundle.testing.Binaries.X86_64;
import static vornalix.bundle.testing.Binaries.buildVersion;
import static vornalix.bundle.testing.Binaries.machO;
import static vornalix.bundle.testing.Binaries.universal;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.Set;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.testing.Binaries;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.TempDir;

public final class MachOSlicesTest {
    record Case(String what, byte[] source, Set<String> wanted, BinaryInfo.Format format) {}

    public static void main(String[] args) throws Exception {
        byte[] arm = machO(ARM64, buildVersion(1, "11.0"));
        byte[] x86 = machO(X86_64, buildVersion(1, "10.15"));
        byte[] i386 = machO(I386, Binaries.versionMin("10.6"));
        Map<String, byte[]> thin = Map.of("arm64", arm, "x86_64", x86, "i386", i386);
        byte[] both = universal(false, arm, 14, x86, 12);
        List<Case> cases = List.of(
                new Case("arm64 of two", both, Set.of("arm64"), BinaryInfo.Format.MACH_O),
                new Case("x86_64 of two", both, Set.of("x86_64"), BinaryInfo.Format.MACH_O),
                new Case("both of two", both, Set.of("arm64", "x86_64"),
                        BinaryInfo.Format.UNIVERSAL),
                new Case("two of three", universal(false, i386, 12, arm, 14, x86, 12),
                        Set.of("arm64", "x86_64"), BinaryInfo.Format.UNIVERSAL),
                new Case("two of three, 64-bit offsets",
                        universal(true, arm, 14, i386, 2, x86, 12), Set.of("i386", "x86_64"),
                        BinaryInfo.Format.UNIVERSAL_64),
                new Case("a thin file that fits", arm, Set.of("arm64"), BinaryInfo.Format.MACH_O));

        try (TempDir tmp = new TempDir()) {
            Path source = tmp.resolve("source");
            for (Case c : cases) {
                Check.run(c.what(), () -> {
                    Files.write(source, c.source());
                    Path target = tmp.resolve(c.what());
                    MachOSlices.keep(source, BinaryInfo.read(source), c.wanted(), target);
                    byte[] written = Files.readAllBytes(target);
                    BinaryInfo info = BinaryInfo.read(target);
                    Check.eq(c.format(), info.format(), c.what() + ": format");
                    Check.eq(c.wanted(), info.architectures(), c.what() + ": architectures");
                    if (c.wanted().size() == 1) {
                        Check.eq(thin.get(c.wanted().iterator().next()), written,
                                c.what() + ": the slice's bytes exactly");
                    }
                    for (BinaryInfo.Slice s : info.slices()) {
                        Check.eq(thin.get(s.architecture()), Arrays.copyOfRange(written,
                                (int) s.offset(), (int) (s.offset() + s.size())),
                                c.what() + ": the bytes of " + s.architecture());
                        Check.eq(0L, s.offset() % (1L << s.align()),
                                c.what() + ": " + s.architecture() + " stays aligned");
                    }
                    if (c.wanted().equals(BinaryInfo.read(source).architectures())) {
                        Check.eq(c.source(), written, c.what() + ": the file as it is");
                    }
                });
            }

            Files.write(source, both);
            Check.fails(BundleException.class, "no slice for i386 (it has arm64, x86_64)",
                    "an architecture the file lacks",
                    () -> MachOSlices.keep(source, BinaryInfo.read(source), Set.of("i386"),
                            tmp.resolve("none")));
            Check.isTrue(!Files.exists(tmp.resolve("none")), "nothing written for a refusal");
            Path existing = Files.writeString(tmp.resolve("existing"), "kept");
            Check.fails(BundleException.class, "cannot write " + existing, "an existing target",
                    () -> MachOSlices.keep(source, BinaryInfo.read(source), Set.of("arm64"),
                            existing));
            Check.eq("kept", Files.readString(existing), "an existing target stays as it was");
        }

        Binaries.macosLauncher().ifPresent(launcher -> Check.run("the cross-built launcher",
                () -> {
                    try (TempDir tmp = new TempDir()) {
                        BinaryInfo info = BinaryInfo.read(launcher);
                        Path copy = tmp.resolve("arm64");
                        MachOSlices.keep(launcher, info, Set.of("arm64"), copy);
                        BinaryInfo.Slice slice = info.slice("arm64").get();
                        byte[] all = Files.readAllBytes(launcher);
                        Check.eq(Arrays.copyOfRange(all, (int) slice.offset(),
                                (int) (slice.offset() + slice.size())), Files.readAllBytes(copy),
                                "the launcher's arm64 slice, byte for byte");
                    }
                }));
        Check.done();
    }
}
