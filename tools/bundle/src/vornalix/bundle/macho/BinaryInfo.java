// What an executable or library is built for, read from its Mach-O, universal Mach-O or ELF header.
package vornalix.bundle.macho;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.channels.FileChannel;
import java.nio.channels.SeekableByteChannel;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.HashSet;
import java.util.List;
import java.util.Optional;
import java.util.Set;
import java.util.TreeSet;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.FileOps;

/**
 * The operating system of a binary and its slices: one for a thin Mach-O or an ELF file, one per
 * architecture for a universal file, each with the architecture's name ("arm64", "x86_64", the
 * same names for ELF) and the minimum macOS its load commands give.
 */
public record BinaryInfo(Os os, Format format, List<Slice> slices) {
    public enum Os {
        MACOS("macOS"),
        LINUX("Linux");

        private final String label;

        Os(String label) {
            this.label = label;
        }

        @Override
        public String toString() {
            return label;
        }
    }

    public enum Format {
        MACH_O,
        UNIVERSAL,
        /** A universal file with 64-bit offsets and sizes (magic 0xcafebabf). */
        UNIVERSAL_64,
        ELF
    }

    /**
     * A thin part of the file: all of it, or one architecture of a universal file. The file type
     * is Mach-O's (MH_EXECUTE, MH_DYLIB, ...) or ELF's e_type.
     */
    public record Slice(String architecture, int cpuType, int cpuSubtype, long offset, long size,
                 int align, int fileType, Optional<MacOsVersion> minimumMacOs) {}

    static final int MH_MAGIC_64 = 0xfeedfacf;
    static final int MH_MAGIC = 0xfeedface;
    static final int FAT_MAGIC = 0xcafebabe;
    static final int FAT_MAGIC_64 = 0xcafebabf;
    static final int CPU_TYPE_X86_64 = 0x01000007;
    static final int CPU_TYPE_ARM64 = 0x0100000c;
    static final int MH_EXECUTE = 2;
    private static final int LC_VERSION_MIN_MACOSX = 0x24;
    private static final int LC_BUILD_VERSION = 0x32;
    private static final int PLATFORM_MACOS = 1;
    /** Class files start with 0xcafebabe too, then their version, 45 or above, where nfat_arch is. */
    private static final int FIRST_CLASS_FILE_VERSION = 45;

    public BinaryInfo {
        slices = List.copyOf(slices);
    }

    /** The architectures' names, sorted. */
    public Set<String> architectures() {
        Set<String> names = new TreeSet<>();
        slices.forEach(s -> names.add(s.architecture()));
        return names;
    }

    /** The highest minimum macOS of the slices, none when no slice gives one. */
    Optional<MacOsVersion> minimumMacOs() {
        return slices.stream().flatMap(s -> s.minimumMacOs().stream())
                .max(Comparator.naturalOrder());
    }

    Optional<Slice> slice(String architecture) {
        return slices.stream().filter(s -> s.architecture().equals(architecture)).findFirst();
    }

    /** Whether this is a Mach-O executable (signed with the launcher's entitlements). */
    public boolean isMachOExecutable() {
        return os == Os.MACOS && slices.stream().anyMatch(s -> s.fileType() == MH_EXECUTE);
    }

    /** "macOS arm64, x86_64", the form the tool's messages use. */
    public String describe() {
        return os + " " + String.join(", ", architectures());
    }

    /** Reads the file's headers; a file that is none of the three, or is cut short, is refused. */
    public static BinaryInfo read(Path file) {
        return readAs(file, true).orElseThrow();
    }

    /**
     * The headers of a Mach-O file, thin or universal, or nothing for any other file (a class
     * file or text among a runtime's libraries); a Mach-O file cut short is still refused.
     */
    public static Optional<BinaryInfo> readMachO(Path file) {
        return readAs(file, false);
    }

    /**
     * The headers of {@code bytes}, a file read into memory (from an archive), named {@code name}
     * in a refusal; refused as {@link #read} refuses.
     */
    public static BinaryInfo read(String name, byte[] bytes) {
        try {
            return readFrom(new Reader(name, new InMemory(bytes)), true).orElseThrow();
        } catch (IOException e) {
            throw new BundleException(name + ": cannot read: " + e.getMessage());
        }
    }

    private static Optional<BinaryInfo> readAs(Path file, boolean anyFormat) {
        try (FileChannel channel = FileChannel.open(file)) {
            return readFrom(new Reader(file.toString(), channel), anyFormat);
        } catch (NoSuchFileException e) {
            throw new BundleException(file + ": no such file");
        } catch (IOException e) {
            throw new BundleException(file + ": cannot read: " + FileOps.reason(e));
        }
    }

    private static Optional<BinaryInfo> readFrom(Reader in, boolean anyFormat) throws IOException {
        if (in.size < 4) {
            return refuse(in, anyFormat);
        }
        int magic = in.read(0, 4, ByteOrder.BIG_ENDIAN).getInt();
        if (magic == FAT_MAGIC || magic == FAT_MAGIC_64) {
            if (!anyFormat && !in.universalHeaderFits(magic)) {
                return Optional.empty();
            }
            return Optional.of(in.universal(magic == FAT_MAGIC_64));
        }
        if (thinByteOrder(magic) != null) {
            Slice slice = in.thin(0, in.size, null);
            return Optional.of(new BinaryInfo(Os.MACOS, Format.MACH_O, List.of(slice)));
        }
        if (magic == 0x7f454c46 && anyFormat) {
            return Optional.of(in.elf());
        }
        return refuse(in, anyFormat);
    }

    private static Optional<BinaryInfo> refuse(Reader in, boolean anyFormat) {
        if (anyFormat) {
            throw in.fault("not a Mach-O, universal or ELF file");
        }
        return Optional.empty();
    }

    /** The byte order of a thin Mach-O file from its first four bytes read big-endian. */
    private static ByteOrder thinByteOrder(int magic) {
        if (magic == MH_MAGIC_64 || magic == MH_MAGIC) {
            return ByteOrder.BIG_ENDIAN;
        }
        int swapped = Integer.reverseBytes(magic);
        if (swapped == MH_MAGIC_64 || swapped == MH_MAGIC) {
            return ByteOrder.LITTLE_ENDIAN;
        }
        return null;
    }

    static String machOArchitecture(int cpuType) {
        return switch (cpuType) {
            case CPU_TYPE_ARM64 -> "arm64";
            case CPU_TYPE_X86_64 -> "x86_64";
            case 7 -> "i386";
            case 12 -> "arm";
            case 0x0200000c -> "arm64_32";
            case 18 -> "ppc";
            case 0x01000012 -> "ppc64";
            default -> String.format("cputype 0x%x", cpuType);
        };
    }

    private static String elfArchitecture(int machine) {
        return switch (machine) {
            case 62 -> "x86_64";
            case 183 -> "arm64";
            case 3 -> "i386";
            case 40 -> "arm";
            default -> "e_machine " + machine;
        };
    }

    /** A file's bytes in memory, read as a file would be. */
    private static final class InMemory implements SeekableByteChannel {
        private final byte[] bytes;
        private long position;

        InMemory(byte[] bytes) {
            this.bytes = bytes;
        }

        @Override
        public int read(ByteBuffer dst) {
            if (position >= bytes.length) {
                return -1;
            }
            int n = (int) Math.min(dst.remaining(), bytes.length - position);
            dst.put(bytes, (int) position, n);
            position += n;
            return n;
        }

        @Override
        public int write(ByteBuffer src) {
            throw new UnsupportedOperationException("read only");
        }

        @Override
        public long position() {
            return position;
        }

        @Override
        public SeekableByteChannel position(long newPosition) {
            position = newPosition;
            return this;
        }

        @Override
        public long size() {
            return bytes.length;
        }

        @Override
        public SeekableByteChannel truncate(long size) {
            throw new UnsupportedOperationException("read only");
        }

        @Override
        public boolean isOpen() {
            return true;
        }

        @Override
        public void close() {}
    }

    /** Positional reads that refuse to run past the end of the file. */
    private static final class Reader {
        final String file;
        final SeekableByteChannel channel;
        final long size;

        Reader(String file, SeekableByteChannel channel) throws IOException {
            this.file = file;
            this.channel = channel;
            this.size = channel.size();
        }

        BundleException fault(String what) {
            return new BundleException(file + ": " + what);
        }

        public ByteBuffer read(long position, int length, ByteOrder order) throws IOException {
            ByteBuffer buffer = ByteBuffer.allocate(length);
            while (buffer.hasRemaining()) {
                if (channel.position(position + buffer.position()).read(buffer) < 0) {
                    throw fault("truncated: cannot read " + length + " bytes at offset "
                            + position + " of a file of " + size + " bytes");
                }
            }
            return buffer.flip().order(order);
        }

        /** Whether the slice table of a universal header lies inside the file. */
        boolean universalHeaderFits(int magic) throws IOException {
            if (size < 8) {
                return false;
            }
            long count = Integer.toUnsignedLong(read(4, 4, ByteOrder.BIG_ENDIAN).getInt());
            long entry = magic == FAT_MAGIC_64 ? 32 : 20;
            return count > 0 && count < FIRST_CLASS_FILE_VERSION && 8 + count * entry <= size;
        }

        BinaryInfo universal(boolean wide) throws IOException {
            if (size < 8) {
                throw fault("truncated universal file: " + size + " bytes");
            }
            long count = Integer.toUnsignedLong(read(4, 4, ByteOrder.BIG_ENDIAN).getInt());
            if (count >= FIRST_CLASS_FILE_VERSION) {
                throw fault("not a Mach-O file: a Java class file (it starts as a universal"
                        + " file would, with " + count + " slices)");
            }
            if (count == 0) {
                throw fault("a universal file without slices");
            }
            int entry = wide ? 32 : 20;
            long tableEnd = 8 + count * entry;
            ByteBuffer table = read(8, (int) (count * entry), ByteOrder.BIG_ENDIAN);
            List<Slice> slices = new ArrayList<>();
            Set<String> seen = new HashSet<>();
            for (int i = 0; i < count; i++) {
                int cpuType = table.getInt();
                int cpuSubtype = table.getInt();
                long offset = wide ? table.getLong() : Integer.toUnsignedLong(table.getInt());
                long length = wide ? table.getLong() : Integer.toUnsignedLong(table.getInt());
                int align = table.getInt();
                if (wide) {
                    table.getInt();
                }
                String name = machOArchitecture(cpuType);
                if (offset < tableEnd || length <= 0 || offset > size || length > size - offset) {
                    throw fault("the " + name + " slice (" + length + " bytes at offset " + offset
                            + ") lies outside the file of " + size + " bytes");
                }
                if (align < 0 || align > 30) {
                    throw fault("the " + name + " slice has an alignment of 2^" + align);
                }
                for (Slice other : slices) {
                    if (offset < other.offset() + other.size() && other.offset() < offset + length) {
                        throw fault("the " + name + " and " + other.architecture()
                                + " slices overlap");
                    }
                }
                if (!seen.add(name)) {
                    throw fault("two slices for " + name);
                }
                slices.add(thin(offset, length, new Slice(name, cpuType, cpuSubtype, offset,
                        length, align, 0, Optional.empty())));
            }
            return new BinaryInfo(Os.MACOS, wide ? Format.UNIVERSAL_64 : Format.UNIVERSAL, slices);
        }

        /** The thin Mach-O file at offset; entry is the universal table's entry for it, if any. */
        Slice thin(long offset, long length, Slice entry) throws IOException {
            String where = entry == null ? "" : "the " + entry.architecture() + " slice: ";
            ByteOrder order = length < 4 ? null
                    : thinByteOrder(read(offset, 4, ByteOrder.BIG_ENDIAN).getInt());
            if (order == null) {
                throw fault(where + "not a thin Mach-O file");
            }
            boolean is64 = read(offset, 4, order).getInt() == MH_MAGIC_64;
            int headerSize = is64 ? 32 : 28;
            if (length < headerSize) {
                throw fault(where + "truncated Mach-O header: " + length + " of " + headerSize
                        + " bytes");
            }
            ByteBuffer header = read(offset, headerSize, order);
            header.getInt();
            int cpuType = header.getInt();
            int cpuSubtype = header.getInt();
            int fileType = header.getInt();
            long ncmds = Integer.toUnsignedLong(header.getInt());
            long sizeofcmds = Integer.toUnsignedLong(header.getInt());
            if (sizeofcmds > length - headerSize) {
                throw fault(where + "truncated: its load commands take " + sizeofcmds
                        + " bytes, " + (length - headerSize) + " follow the header");
            }
            if (entry != null && entry.cpuType() != cpuType) {
                throw fault(where + "the slice inside is for "
                        + machOArchitecture(cpuType));
            }
            Optional<MacOsVersion> minimum = minimumMacOs(
                    read(offset + headerSize, (int) sizeofcmds, order), ncmds, where);
            return entry == null
                    ? new Slice(machOArchitecture(cpuType), cpuType, cpuSubtype, 0, length, 0,
                            fileType, minimum)
                    : new Slice(entry.architecture(), entry.cpuType(), entry.cpuSubtype(),
                            entry.offset(), entry.size(), entry.align(), fileType, minimum);
        }

        private Optional<MacOsVersion> minimumMacOs(ByteBuffer commands, long ncmds, String where) {
            Optional<MacOsVersion> minimum = Optional.empty();
            for (long i = 0; i < ncmds; i++) {
                int start = commands.position();
                if (commands.remaining() < 8) {
                    throw fault(where + "load command " + i + " of " + ncmds
                            + " lies past the commands' size");
                }
                int cmd = commands.getInt(start);
                long cmdsize = Integer.toUnsignedLong(commands.getInt(start + 4));
                if (cmdsize < 8 || cmdsize > commands.remaining()) {
                    throw fault(where + "load command " + i + " has a size of " + cmdsize
                            + " bytes");
                }
                if (cmd == LC_BUILD_VERSION && cmdsize >= 16
                        && commands.getInt(start + 8) == PLATFORM_MACOS) {
                    minimum = Optional.of(MacOsVersion.unpack(commands.getInt(start + 12)));
                } else if (cmd == LC_VERSION_MIN_MACOSX && cmdsize >= 12 && minimum.isEmpty()) {
                    minimum = Optional.of(MacOsVersion.unpack(commands.getInt(start + 8)));
                }
                commands.position(start + (int) cmdsize);
            }
            return minimum;
        }

        BinaryInfo elf() throws IOException {
            if (size < 20) {
                throw fault("truncated ELF header: " + size + " of at least 20 bytes");
            }
            ByteBuffer ident = read(0, 20, ByteOrder.LITTLE_ENDIAN);
            ByteOrder order = switch (ident.get(5)) {
                case 1 -> ByteOrder.LITTLE_ENDIAN;
                case 2 -> ByteOrder.BIG_ENDIAN;
                default -> throw fault("an ELF file of unknown byte order " + ident.get(5));
            };
            int type = Short.toUnsignedInt(ident.order(order).getShort(16));
            int machine = Short.toUnsignedInt(ident.order(order).getShort(18));
            Slice slice = new Slice(elfArchitecture(machine), machine, 0, 0, size, 0, type,
                    Optional.empty());
            return new BinaryInfo(Os.LINUX, Format.ELF, List.of(slice));
        }
    }
}
