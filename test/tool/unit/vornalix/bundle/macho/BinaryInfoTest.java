// BinaryInfo: thin, universal and ELF files read right; cut-short, malformed and foreign files refused.
package vornalix.bundle.macho;

import static vornalix.bundle.testing.Binaries.ARM64;
import static vornalix.bundle.testing.Binaries.X86_64;
import static vornalix.bundle.testing.Binaries.buildVersion;
import static vornalix.bundle.testing.Binaries.machO;
import static vornalix.bundle.testing.Binaries.universal;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.TreeMap;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.testing.Binaries;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.TempDir;

public final class BinaryInfoTest {
    record Good(String what, byte[] bytes, BinaryInfo.Os os, BinaryInfo.Format format,
                Map<String, String> minimumByArchitecture, String highest) {}

    record Bad(String what, byte[] bytes, String message) {}

    public static void main(String[] args) throws Exception {
        byte[] arm12 = machO(ARM64, Binaries.uuid(), buildVersion(1, "12.0"));
        byte[] x86Old = machO(X86_64, Binaries.versionMin("10.15.4"));
        List<Good> good = List.of(
                new Good("thin arm64, LC_BUILD_VERSION", arm12, BinaryInfo.Os.MACOS,
                        BinaryInfo.Format.MACH_O, Map.of("arm64", "12.0"), "12.0"),
                new Good("thin x86_64, LC_VERSION_MIN_MACOSX", x86Old, BinaryInfo.Os.MACOS,
                        BinaryInfo.Format.MACH_O, Map.of("x86_64", "10.15.4"), "10.15.4"),
                new Good("LC_BUILD_VERSION wins over the older command",
                        machO(ARM64, buildVersion(1, "13.1"), Binaries.versionMin("10.9")),
                        BinaryInfo.Os.MACOS, BinaryInfo.Format.MACH_O, Map.of("arm64", "13.1"),
                        "13.1"),
                new Good("a build version for iOS gives no macOS minimum",
                        machO(ARM64, buildVersion(2, "15.0")), BinaryInfo.Os.MACOS,
                        BinaryInfo.Format.MACH_O, Map.of("arm64", "none"), "none"),
                new Good("universal, each slice its own minimum",
                        universal(false, arm12, 14, x86Old, 12), BinaryInfo.Os.MACOS,
                        BinaryInfo.Format.UNIVERSAL,
                        Map.of("arm64", "12.0", "x86_64", "10.15.4"), "12.0"),
                new Good("universal with 64-bit offsets", universal(true, x86Old, 3, arm12, 14),
                        BinaryInfo.Os.MACOS, BinaryInfo.Format.UNIVERSAL_64,
                        Map.of("arm64", "12.0", "x86_64", "10.15.4"), "12.0"),
                new Good("ELF x86_64", Binaries.elf(62, false), BinaryInfo.Os.LINUX,
                        BinaryInfo.Format.ELF, Map.of("x86_64", "none"), "none"),
                new Good("ELF aarch64, big-endian", Binaries.elf(183, true), BinaryInfo.Os.LINUX,
                        BinaryInfo.Format.ELF, Map.of("arm64", "none"), "none"));

        byte[] text = "#!/bin/sh\necho not a binary\n".getBytes();
        byte[] hugeCommands = arm12.clone();
        ByteBuffer.wrap(hugeCommands).order(ByteOrder.LITTLE_ENDIAN).putInt(20, 1 << 20);
        byte[] zeroCmdsize = machO(ARM64, Binaries.le(0x1b, 0, 0, 0));
        byte[] outside = universal(false, arm12, 4);
        ByteBuffer.wrap(outside).putInt(16, outside.length); // the slice's size
        byte[] overlap = universal(false, arm12, 4, x86Old, 4);
        ByteBuffer.wrap(overlap).putInt(28 + 8, ByteBuffer.wrap(overlap).getInt(16));
        byte[] notThin = universal(false, arm12, 4);
        notThin[ByteBuffer.wrap(notThin).getInt(16)] = 0;
        byte[] mislabelled = universal(false, arm12, 4);
        ByteBuffer.wrap(mislabelled).putInt(8, X86_64);
        List<Bad> bad = List.of(
                new Bad("empty", new byte[0], "not a Mach-O, universal or ELF file"),
                new Bad("a script", text, "not a Mach-O, universal or ELF file"),
                new Bad("a header cut short", Arrays.copyOf(arm12, 20),
                        "truncated Mach-O header: 20 of 32 bytes"),
                new Bad("load commands past the end", hugeCommands,
                        "truncated: its load commands take 1048576 bytes"),
                new Bad("a load command of size 0", zeroCmdsize, "load command 0 has a size of 0"),
                new Bad("a Java class file", Binaries.classFile(), "a Java class file"),
                new Bad("a universal file cut short", Arrays.copyOf(universal(false, arm12, 4), 30),
                        "lies outside the file of 30 bytes"),
                new Bad("a slice past the end", outside, "lies outside the file"),
                new Bad("slices that overlap", overlap, "the x86_64 and arm64 slices overlap"),
                new Bad("a slice that is not Mach-O", notThin,
                        "the arm64 slice: not a thin Mach-O file"),
                new Bad("a slice labelled for another architecture", mislabelled,
                        "the x86_64 slice: the slice inside is for arm64"),
                new Bad("no slices", new byte[] {(byte) 0xca, (byte) 0xfe, (byte) 0xba,
                        (byte) 0xbe, 0, 0, 0, 0}, "a universal file without slices"),
                new Bad("an ELF header cut short", Arrays.copyOf(Binaries.elf(62, false), 12),
                        "truncated ELF header"));

        try (TempDir tmp = new TempDir()) {
            for (Good c : good) {
                Check.run(c.what(), () -> {
                    BinaryInfo info = BinaryInfo.read(Binaries.write(tmp.resolve("good"),
                            c.bytes()));
                    Check.eq(c.os(), info.os(), c.what() + ": os");
                    Check.eq(c.format(), info.format(), c.what() + ": format");
                    Map<String, String> minimums = new TreeMap<>();
                    info.slices().forEach(s -> minimums.put(s.architecture(),
                            s.minimumMacOs().map(String::valueOf).orElse("none")));
                    Check.eq(new TreeMap<>(c.minimumByArchitecture()), minimums,
                            c.what() + ": minimum by architecture");
                    Check.eq(c.highest(),
                            info.minimumMacOs().map(String::valueOf).orElse("none"),
                            c.what() + ": highest minimum");
                });
            }
            for (Bad c : bad) {
                Path file = Binaries.write(tmp.resolve("bad"), c.bytes());
                Check.fails(BundleException.class, file + ": ", c.what() + " names the file",
                        () -> BinaryInfo.read(file));
                Check.fails(BundleException.class, c.message(), c.what(),
                        () -> BinaryInfo.read(file));
            }
            // Signing gives executables the launcher's entitlements.
            for (Object[] c : new Object[][] {{"a thin executable", arm12, true},
                    {"a thin library", Binaries.dylib(ARM64, buildVersion(1, "11.0")), false},
                    {"a universal executable", universal(false, arm12, 14, x86Old, 12), true},
                    {"an ELF file", Binaries.elf(62, false), false}}) {
                Check.run("isMachOExecutable: " + c[0], () -> Check.eq(c[2], BinaryInfo.read(
                        Binaries.write(tmp.resolve("kind"), (byte[]) c[1])).isMachOExecutable(),
                        "isMachOExecutable: " + c[0]));
            }
            Check.fails(BundleException.class, "missing: no such file", "a missing file",
                    () -> BinaryInfo.read(tmp.resolve("missing")));

            // Among a runtime's files only Mach-O files are read; others are passed over.
            for (Object[] c : new Object[][] {{"a class file", Binaries.classFile(), false},
                    {"a script", text, false}, {"an ELF file", Binaries.elf(62, false), false},
                    {"a thin Mach-O", arm12, true},
                    {"a universal Mach-O", universal(false, arm12, 14, x86Old, 12), true}}) {
                Check.run("readMachO: " + c[0], () -> Check.eq(c[2],
                        BinaryInfo.readMachO(Binaries.write(tmp.resolve("any"), (byte[]) c[1]))
                                .isPresent(), "readMachO: " + c[0]));
            }
        }

        for (Path jdk : Binaries.machineJdks()) {
            Check.run("the libjli.so of " + jdk, () -> {
                BinaryInfo info = BinaryInfo.read(jdk.resolve("lib/libjli.so"));
                Check.eq(Binaries.host(), info.describe(), jdk + ": libjli.so");
            });
        }
        Optional<Path> launcher = Binaries.macosLauncher();
        launcher.ifPresent(file -> Check.run("the cross-built launcher", () -> {
            BinaryInfo info = BinaryInfo.read(file);
            Check.eq(BinaryInfo.Os.MACOS, info.os(), "the launcher is a macOS binary");
            Check.isTrue(info.architectures().contains("arm64"), "the launcher has arm64");
            String minimum = System.getProperty("vx.macos.minimum");
            Check.eq(Optional.of(minimum), info.slice("arm64").get().minimumMacOs()
                    .map(MacOsVersion::toString), "the launcher's arm64 slice needs the build's macOS " + minimum);
        }));
        if (launcher.isEmpty()) {
            System.out.println("no cross-built launcher given (-Dvx.macos.launcher): not read");
        }
        Check.done();
    }
}
