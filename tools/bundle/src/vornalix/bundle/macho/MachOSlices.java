// Keeps only some architectures of a universal Mach-O file; every slice kept is copied byte for byte.
package vornalix.bundle.macho;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.channels.FileChannel;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.FileOps;

/**
 * Writes the slices of the wanted architectures: the file as it is when it holds no others, the
 * bytes of the one slice when one remains (a thin file, whose code signature lies inside the
 * slice and stays valid), else a smaller universal file with each slice at its own alignment.
 */
public final class MachOSlices {
    private MachOSlices() {}

    /** Writes {@code target} (which must not exist) from {@code source}, read as {@code info}. */
    public static void keep(Path source, BinaryInfo info, Set<String> wanted, Path target) {
        List<BinaryInfo.Slice> kept = info.slices().stream()
                .filter(s -> wanted.contains(s.architecture())).toList();
        Set<String> missing = new TreeSet<>(wanted);
        missing.removeAll(info.architectures());
        if (!missing.isEmpty()) {
            throw new BundleException(source + ": no slice for " + String.join(", ", missing)
                    + " (it has " + String.join(", ", info.architectures()) + ")");
        }
        try (FileChannel in = FileChannel.open(source);
                FileChannel out = FileChannel.open(target, StandardOpenOption.CREATE_NEW,
                        StandardOpenOption.WRITE)) {
            if (kept.size() == info.slices().size()) {
                copy(in, 0, in.size(), out, 0);
            } else if (kept.size() == 1) {
                BinaryInfo.Slice slice = kept.get(0);
                copy(in, slice.offset(), slice.size(), out, 0);
            } else {
                writeUniversal(in, info.format() == BinaryInfo.Format.UNIVERSAL_64, kept, out);
            }
        } catch (IOException e) {
            throw new BundleException("cannot write " + target + " from " + source + ": "
                    + FileOps.reason(e));
        }
    }

    private static void writeUniversal(FileChannel in, boolean wide, List<BinaryInfo.Slice> kept,
                                       FileChannel out) throws IOException {
        int entry = wide ? 32 : 20;
        ByteBuffer header = ByteBuffer.allocate(8 + kept.size() * entry)
                .order(ByteOrder.BIG_ENDIAN);
        header.putInt(wide ? BinaryInfo.FAT_MAGIC_64 : BinaryInfo.FAT_MAGIC).putInt(kept.size());
        long offset = header.capacity();
        long[] offsets = new long[kept.size()];
        for (int i = 0; i < kept.size(); i++) {
            BinaryInfo.Slice slice = kept.get(i);
            long alignment = 1L << slice.align();
            offset = (offset + alignment - 1) / alignment * alignment;
            offsets[i] = offset;
            if (!wide && offset + slice.size() > 0xffffffffL) {
                throw new IOException("the slices do not fit 32-bit offsets");
            }
            header.putInt(slice.cpuType()).putInt(slice.cpuSubtype());
            if (wide) {
                header.putLong(offset).putLong(slice.size()).putInt(slice.align()).putInt(0);
            } else {
                header.putInt((int) offset).putInt((int) slice.size()).putInt(slice.align());
            }
            offset += slice.size();
        }
        header.flip();
        while (header.hasRemaining()) {
            out.write(header);
        }
        // The gaps before each slice stay zero: the file is written at increasing offsets.
        for (int i = 0; i < kept.size(); i++) {
            copy(in, kept.get(i).offset(), kept.get(i).size(), out, offsets[i]);
        }
    }

    private static void copy(FileChannel in, long offset, long length, FileChannel out,
                             long at) throws IOException {
        out.position(at);
        long done = 0;
        while (done < length) {
            long n = in.transferTo(offset + done, length - done, out);
            if (n <= 0) {
                throw new IOException("the source ended early");
            }
            done += n;
        }
    }
}
