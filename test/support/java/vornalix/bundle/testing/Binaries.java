// The tests' one writer of small synthetic Mach-O, universal and ELF files, and the real ones of
// this machine; its main writes the files the end-to-end tests ship, sign and thin.
package vornalix.bundle.testing;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import java.util.Optional;
import java.util.stream.Stream;

public final class Binaries {
    // Mach-O's own values, stated here so that the reader's are checked against them.
    public static final int ARM64 = 0x0100000c;
    public static final int X86_64 = 0x01000007;
    public static final int I386 = 7;
    public static final int MH_EXECUTE = 2;
    public static final int MH_DYLIB = 6;

    private Binaries() {}

    /**
     * {@code DIR}: writes the files the end-to-end tests read by name, each for macOS 11.0:
     * arm64-executable, arm64-dylib and universal-executable (x86_64 and arm64 slices, each at
     * 2^14, the arm64 one equal to arm64-executable).
     */
    public static void main(String[] args) throws IOException {
        Path dir = Path.of(args[0]);
        byte[] arm64 = machO(ARM64, buildVersion(1, "11.0"));
        write(dir.resolve("arm64-executable"), arm64);
        write(dir.resolve("arm64-dylib"), dylib(ARM64, buildVersion(1, "11.0")));
        write(dir.resolve("universal-executable"),
                universal(false, machO(X86_64, buildVersion(1, "11.0")), 14, arm64, 14));
    }

    /** LC_BUILD_VERSION for a platform (1 is macOS) and a minimum such as "12.0". */
    public static byte[] buildVersion(int platform, String minimum) {
        return le(0x32, 24, platform, pack(minimum), pack(minimum), 0);
    }

    /** LC_VERSION_MIN_MACOSX, the older files' form. */
    public static byte[] versionMin(String minimum) {
        return le(0x24, 16, pack(minimum), pack(minimum));
    }

    /** A load command the reader has no use for (LC_UUID). */
    public static byte[] uuid() {
        return le(0x1b, 24, 1, 2, 3, 4);
    }

    /**
     * A little-endian 64-bit MH_EXECUTE with these load commands, then a body that differs by
     * architecture and stands in for code and signature, so copied slices can be told apart.
     */
    public static byte[] machO(int cpuType, byte[]... commands) {
        return machO(MH_EXECUTE, cpuType, commands);
    }

    /** The same as an MH_DYLIB. */
    public static byte[] dylib(int cpuType, byte[]... commands) {
        return machO(MH_DYLIB, cpuType, commands);
    }

    private static byte[] machO(int fileType, int cpuType, byte[]... commands) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        int sizeofcmds = Arrays.stream(commands).mapToInt(c -> c.length).sum();
        out.writeBytes(le(0xfeedfacf, cpuType, 0, fileType, commands.length, sizeofcmds, 0, 0));
        Arrays.stream(commands).forEach(out::writeBytes);
        for (int i = 0; i < 200; i++) {
            out.write((cpuType * 31 + i) & 0xff);
        }
        return out.toByteArray();
    }

    /** A universal file of these thin files, each at the alignment 2^align given after it. */
    public static byte[] universal(boolean wide, Object... slicesAndAligns) {
        int count = slicesAndAligns.length / 2;
        int entry = wide ? 32 : 20;
        ByteBuffer header = ByteBuffer.allocate(8 + count * entry).order(ByteOrder.BIG_ENDIAN);
        header.putInt(wide ? 0xcafebabf : 0xcafebabe).putInt(count);
        ByteArrayOutputStream body = new ByteArrayOutputStream();
        long offset = header.capacity();
        for (int i = 0; i < count; i++) {
            byte[] slice = (byte[]) slicesAndAligns[2 * i];
            int align = (Integer) slicesAndAligns[2 * i + 1];
            long aligned = (offset + (1L << align) - 1) >> align << align;
            body.writeBytes(new byte[(int) (aligned - offset)]);
            body.writeBytes(slice);
            int cpuType = ByteBuffer.wrap(slice).order(ByteOrder.LITTLE_ENDIAN).getInt(4);
            header.putInt(cpuType).putInt(0);
            if (wide) {
                header.putLong(aligned).putLong(slice.length).putInt(align).putInt(0);
            } else {
                header.putInt((int) aligned).putInt(slice.length).putInt(align);
            }
            offset = aligned + slice.length;
        }
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        out.writeBytes(header.array());
        out.writeBytes(body.toByteArray());
        return out.toByteArray();
    }

    /** The 64-bit ELF header of a shared library for e_machine, in either byte order. */
    public static byte[] elf(int machine, boolean bigEndian) {
        ByteBuffer b = ByteBuffer.allocate(64)
                .order(bigEndian ? ByteOrder.BIG_ENDIAN : ByteOrder.LITTLE_ENDIAN);
        b.put(new byte[] {0x7f, 'E', 'L', 'F', 2, (byte) (bigEndian ? 2 : 1), 1});
        b.putShort(16, (short) 3).putShort(18, (short) machine);
        return b.array();
    }

    /** The first bytes of a Java 17 class file, which begin as a universal file would. */
    public static byte[] classFile() {
        return new byte[] {(byte) 0xca, (byte) 0xfe, (byte) 0xba, (byte) 0xbe, 0, 0, 0, 61, 0, 20,
                10, 0, 2, 0, 3, 7, 0, 4, 12, 0, 5, 0, 6, 1, 0, 16, 'j', 'a', 'v', 'a'};
    }

    public static byte[] le(int... words) {
        ByteBuffer b = ByteBuffer.allocate(words.length * 4).order(ByteOrder.LITTLE_ENDIAN);
        Arrays.stream(words).forEach(b::putInt);
        return b.array();
    }

    public static int pack(String version) {
        String[] p = (version + ".0.0").split("\\.");
        return Integer.parseInt(p[0]) << 16 | Integer.parseInt(p[1]) << 8 | Integer.parseInt(p[2]);
    }

    public static Path write(Path file, byte[] bytes) throws IOException {
        Files.createDirectories(file.getParent());
        return Files.write(file, bytes);
    }

    /**
     * A runtime home in a macOS runtime's layout under {@code root}: a release file for
     * {@code version} and this launcher library.
     */
    public static Path runtime(Path root, String version, byte[] libjli) throws IOException {
        Path home = root.resolve("Contents/Home");
        write(home.resolve("lib/libjli.dylib"), libjli);
        Files.writeString(home.resolve("release"), "IMPLEMENTOR=\"Test\"\nJAVA_VERSION=\""
                + version + "\"\nMODULES=\"java.base java.logging\"\n");
        return home;
    }

    /**
     * The JDKs of this machine: the homes in the build's list of them (-Dvx.jdks=FILE, each line
     * "feature TAB tools TAB home").
     */
    public static List<Path> machineJdks() throws IOException {
        String list = System.getProperty("vx.jdks");
        if (list == null) {
            throw new IllegalStateException("no list of the machine's JDKs (-Dvx.jdks=FILE)");
        }
        try (Stream<String> lines = Files.lines(Path.of(list))) {
            return lines.filter(l -> !l.isEmpty() && !l.startsWith("#"))
                    .map(l -> Path.of(l.split("\t", 3)[2])).sorted(Comparator.naturalOrder())
                    .toList();
        }
    }

    /** This machine's system and architecture as the build saw them: "Linux x86_64". */
    public static String host() {
        return System.getProperty("vx.host");
    }

    /** The cross build's launcher, when the check is given one (-Dvx.macos.launcher=FILE). */
    public static Optional<Path> macosLauncher() {
        return Optional.ofNullable(System.getProperty("vx.macos.launcher")).map(Path::of)
                .filter(Files::isRegularFile);
    }
}
