// The zip of a bundle as macOS's own archiver makes one with its parent kept: the folder at the
// top, links as links, Unix modes, and the same bytes for the same bundle.
package vornalix.bundle;

import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.PosixFileAttributes;
import java.nio.file.attribute.PosixFilePermission;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.Set;
import java.util.zip.CRC32;
import java.util.zip.Deflater;

/**
 * Writes a zip of a bundle. Entries are sorted by name, carry one fixed time (1980-01-01 00:00,
 * the format's earliest), no extra fields, and the Unix mode in their external attributes
 * ("made by" Unix); files are deflated at one fixed level, links stored with their target as
 * data. The zip is written beside its place and moved there when complete.
 */
final class BundleZip {
    private static final int LOCAL = 0x04034b50;
    private static final int CENTRAL = 0x02014b50;
    private static final int END = 0x06054b50;
    private static final int MADE_BY_UNIX = 3 << 8 | 20;
    private static final short DOS_TIME = 0;
    private static final short DOS_DATE = (1 << 5) | 1; // 1980-01-01
    private static final int UTF8_NAMES = 1 << 11;
    private static final int STORED = 0;
    private static final int DEFLATED = 8;
    private static final int LEVEL = 9;
    private static final int DIRECTORY = 0040000;
    private static final int FILE = 0100000;
    private static final int LINK = 0120000;
    private static final long LIMIT = 0xffffffffL;

    /** One entry: its name in the zip and the path it is read from. */
    private record Item(String name, Path path, int mode) {}

    /** The central directory record of a written entry. */
    private record Written(Item item, int method, int flags, long crc, long compressed, long size,
                           long offset) {}

    private BundleZip() {}

    /** Writes the zip of {@code bundle} (the folder itself at the top) to {@code zip}. */
    static void write(Path bundle, Path zip) {
        List<Item> items = new ArrayList<>();
        collect(bundle, bundle.getFileName().toString() + "/", items);
        items.sort(Comparator.comparing(item -> item.name().getBytes(StandardCharsets.UTF_8),
                java.util.Arrays::compareUnsigned));
        if (items.size() > 0xffff) {
            throw new BundleException("cannot zip " + bundle + ": more than 65535 entries");
        }
        Path parent = zip.toAbsolutePath().getParent();
        Path part = parent.resolve("." + zip.getFileName() + ".part");
        try {
            Files.createDirectories(parent);
            try (FileChannel out = FileChannel.open(part, StandardOpenOption.CREATE,
                         StandardOpenOption.TRUNCATE_EXISTING, StandardOpenOption.WRITE)) {
                List<Written> written = new ArrayList<>();
                for (Item item : items) {
                    written.add(entry(out, item));
                }
                long directory = out.position();
                for (Written w : written) {
                    central(out, w);
                }
                long size = out.position() - directory;
                if (out.position() > LIMIT) {
                    throw new BundleException("cannot zip " + bundle + ": larger than 4 GB");
                }
                ByteBuffer end = buffer(22);
                end.putInt(END).putShort((short) 0).putShort((short) 0)
                        .putShort((short) written.size()).putShort((short) written.size())
                        .putInt((int) size).putInt((int) directory).putShort((short) 0);
                put(out, end);
            }
            Files.move(part, zip, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
        } catch (IOException e) {
            throw new BundleException("cannot write the zip " + zip + ": " + e.getMessage(), e);
        } finally {
            try {
                Files.deleteIfExists(part);
            } catch (IOException ignored) {
                // the failure that got here is the one to report
            }
        }
    }

    /** The entries under {@code path}, links not followed. */
    private static void collect(Path path, String name, List<Item> items) {
        PosixFileAttributes attrs;
        try {
            attrs = Files.readAttributes(path, PosixFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
        } catch (IOException e) {
            throw new BundleException("cannot zip " + path + ": " + e.getMessage(), e);
        }
        int permissions = permissions(attrs.permissions());
        if (attrs.isSymbolicLink()) {
            items.add(new Item(name, path, LINK | 0755));
        } else if (attrs.isDirectory()) {
            String dirName = name.endsWith("/") ? name : name + "/";
            items.add(new Item(dirName, path, DIRECTORY | permissions));
            try (DirectoryStream<Path> children = Files.newDirectoryStream(path)) {
                for (Path child : children) {
                    collect(child, dirName + child.getFileName(), items);
                }
            } catch (IOException e) {
                throw new BundleException("cannot zip " + path + ": " + e.getMessage(), e);
            }
        } else if (attrs.isRegularFile()) {
            items.add(new Item(name, path, FILE | permissions));
        } else {
            throw new BundleException("cannot zip " + path + ": not a file, directory or link");
        }
    }

    /** The mode bits of a permission set. */
    static int permissions(Set<PosixFilePermission> set) {
        int mode = 0;
        for (PosixFilePermission p : set) {
            // OWNER_READ is the first constant and means 0400.
            mode |= 0400 >> p.ordinal();
        }
        return mode;
    }

    private static Written entry(FileChannel out, Item item) throws IOException {
        byte[] name = item.name().getBytes(StandardCharsets.UTF_8);
        int flags = item.name().chars().allMatch(c -> c < 0x80) ? 0 : UTF8_NAMES;
        boolean isFile = (item.mode() & 0170000) == FILE;
        long offset = out.position();
        // The header's CRC and sizes are set once the data is written.
        ByteBuffer header = buffer(30 + name.length);
        header.putInt(LOCAL).putShort((short) 20).putShort((short) flags).putShort((short) 0)
                .putShort(DOS_TIME).putShort(DOS_DATE).putInt(0).putInt(0).putInt(0)
                .putShort((short) name.length).putShort((short) 0).put(name);
        put(out, header);
        CRC32 crc = new CRC32();
        long size = 0;
        long compressed = 0;
        int method = STORED;
        if ((item.mode() & 0170000) == LINK) {
            byte[] target = Files.readSymbolicLink(item.path()).toString().getBytes(StandardCharsets.UTF_8);
            crc.update(target);
            write(out, ByteBuffer.wrap(target));
            size = compressed = target.length;
        } else if (isFile && Files.size(item.path()) > 0) {
            method = DEFLATED;
            long start = out.position();
            Deflater deflater = new Deflater(LEVEL, true);
            try (InputStream in = Files.newInputStream(item.path(), LinkOption.NOFOLLOW_LINKS)) {
                byte[] input = new byte[1 << 16];
                byte[] output = new byte[1 << 16];
                int n;
                while ((n = in.read(input)) > 0) {
                    crc.update(input, 0, n);
                    size += n;
                    deflater.setInput(input, 0, n);
                    while (!deflater.needsInput()) {
                        write(out, ByteBuffer.wrap(output, 0, deflater.deflate(output)));
                    }
                }
                deflater.finish();
                while (!deflater.finished()) {
                    write(out, ByteBuffer.wrap(output, 0, deflater.deflate(output)));
                }
            } finally {
                deflater.end();
            }
            compressed = out.position() - start;
        }
        if (size > LIMIT || compressed > LIMIT) {
            throw new BundleException("cannot zip " + item.path() + ": larger than 4 GB");
        }
        ByteBuffer fix = buffer(18);
        fix.putShort((short) method).putShort(DOS_TIME).putShort(DOS_DATE).putInt((int) crc.getValue())
                .putInt((int) compressed).putInt((int) size);
        long end = out.position();
        out.position(offset + 8);
        put(out, fix);
        out.position(end);
        return new Written(item, method, flags, crc.getValue(), compressed, size, offset);
    }

    private static void central(FileChannel out, Written w) throws IOException {
        byte[] name = w.item().name().getBytes(StandardCharsets.UTF_8);
        boolean directory = (w.item().mode() & 0170000) == DIRECTORY;
        ByteBuffer record = buffer(46 + name.length);
        record.putInt(CENTRAL).putShort((short) MADE_BY_UNIX).putShort((short) 20)
                .putShort((short) w.flags()).putShort((short) w.method()).putShort(DOS_TIME)
                .putShort(DOS_DATE).putInt((int) w.crc()).putInt((int) w.compressed())
                .putInt((int) w.size()).putShort((short) name.length).putShort((short) 0)
                .putShort((short) 0).putShort((short) 0).putShort((short) 0)
                // The mode in the high half; MS-DOS's directory bit in the low one.
                .putInt(w.item().mode() << 16 | (directory ? 0x10 : 0))
                .putInt((int) w.offset()).put(name);
        put(out, record);
        if (w.offset() > LIMIT) {
            throw new BundleException("cannot zip " + w.item().path() + ": the zip passes 4 GB");
        }
    }

    private static ByteBuffer buffer(int size) {
        return ByteBuffer.allocate(size).order(ByteOrder.LITTLE_ENDIAN);
    }

    /** Writes what was put into {@code data}. */
    private static void put(FileChannel out, ByteBuffer data) throws IOException {
        write(out, data.flip());
    }

    private static void write(FileChannel out, ByteBuffer data) throws IOException {
        while (data.hasRemaining()) {
            out.write(data);
        }
    }
}
