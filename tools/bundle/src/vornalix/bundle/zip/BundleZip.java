// The zip of a bundle as macOS's own archiver makes one with its parent kept: the folder at the
// top, links as links, Unix modes, each entry's time as unzippers restore it in any time zone,
// and the same bytes for the same bundle.
package vornalix.bundle.zip;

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
import java.time.LocalDateTime;
import java.time.ZoneOffset;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.Set;
import java.util.concurrent.TimeUnit;
import java.util.zip.CRC32;
import java.util.zip.Deflater;
import vornalix.bundle.base.BundleException;

/**
 * Writes a zip of a bundle. Entries are sorted by name and carry their modification time twice:
 * as MS-DOS time (read as UTC here, local time by an unzipper that knows no better) and in the
 * extended-timestamp field 0x5455, in UTC, which unzip, 7-Zip, bsdtar and macOS's archivers
 * restore in every time zone. The Unix mode is in the external attributes ("made by" Unix);
 * files are deflated at one fixed level by a few workers side by side (ChunkedDeflate), or
 * stored when they do not deflate, links stored with their target as data. ZIP64 records
 * are written only where the classic ones overflow: more than 65,535 entries, an entry or offset
 * past 4 GB. The zip is written beside its place and moved there when complete.
 */
public final class BundleZip {
    static final int LOCAL = 0x04034b50;
    static final int CENTRAL = 0x02014b50;
    static final int END = 0x06054b50;
    static final int END64 = 0x06064b50;
    static final int LOCATOR64 = 0x07064b50;
    static final int EXTENDED_TIME = 0x5455;
    static final int ZIP64_EXTRA = 0x0001;
    private static final int VERSION = 20;
    private static final int VERSION64 = 45;
    private static final int UNIX = 3 << 8;
    private static final int UTF8_NAMES = 1 << 11;
    static final int STORED = 0;
    static final int DEFLATED = 8;
    /**
     * Deflater's default: on a bundle of 111 MB (java.base and java.desktop) 0.6% larger than
     * level 9 and three times as fast (bench/ZipLevels.java).
     */
    private static final int LEVEL = Deflater.DEFAULT_COMPRESSION;
    static final int TYPE = 0170000;
    static final int DIRECTORY = 0040000;
    static final int FILE = 0100000;
    static final int LINK = 0120000;
    /** The largest value of a classic 32-bit field; it also marks a field kept in ZIP64. */
    static final long LIMIT = 0xffffffffL;
    /** The largest entry count of the classic end record; it also marks a count kept in ZIP64. */
    static final int MAX_ENTRIES = 0xffff;
    /**
     * A file at least this large gets ZIP64 sizes in its local header, written before its
     * deflated size is known: deflate may grow incompressible data by a fraction of a percent.
     */
    private static final long LARGE = LIMIT - (LIMIT >> 6);

    /** One entry: its name in the zip, the path it is read from, its mode and time (seconds). */
    private record Item(String name, Path path, int mode, long seconds) {}

    /** The central directory record of a written entry. */
    private record Written(Item item, int method, int flags, long crc, long compressed, long size,
                           long offset) {}

    private BundleZip() {}

    /** Writes the zip of {@code bundle} (the folder itself at the top) to {@code zip}. */
    public static void write(Path bundle, Path zip) {
        List<Item> items = new ArrayList<>();
        collect(bundle, bundle.getFileName().toString() + "/", items);
        items.sort(Comparator.comparing(item -> item.name().getBytes(StandardCharsets.UTF_8),
                java.util.Arrays::compareUnsigned));
        Path parent = zip.toAbsolutePath().getParent();
        Path part = parent.resolve("." + zip.getFileName() + ".part");
        try {
            Files.createDirectories(parent);
            try (FileChannel out = FileChannel.open(part, StandardOpenOption.CREATE,
                         StandardOpenOption.TRUNCATE_EXISTING, StandardOpenOption.WRITE);
                    ChunkedDeflate deflate = new ChunkedDeflate(LEVEL)) {
                List<Written> written = new ArrayList<>();
                for (Item item : items) {
                    written.add(entry(out, item, deflate));
                }
                long directory = out.position();
                for (Written w : written) {
                    central(out, w);
                }
                end(out, written.size(), directory, out.position() - directory);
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

    /** The end of central directory, after its ZIP64 form and locator when a field overflows. */
    private static void end(FileChannel out, int count, long directory, long size) throws IOException {
        boolean zip64 = count > MAX_ENTRIES || directory >= LIMIT || size >= LIMIT;
        if (zip64) {
            long end64 = out.position();
            ByteBuffer record = buffer(56);
            record.putInt(END64).putLong(44).putShort((short) (UNIX | VERSION64)).putShort((short) VERSION64)
                    .putInt(0).putInt(0).putLong(count).putLong(count).putLong(size).putLong(directory);
            put(out, record);
            ByteBuffer locator = buffer(20);
            locator.putInt(LOCATOR64).putInt(0).putLong(end64).putInt(1);
            put(out, locator);
        }
        ByteBuffer end = buffer(22);
        short entries = (short) Math.min(count, MAX_ENTRIES);
        end.putInt(END).putShort((short) 0).putShort((short) 0).putShort(entries).putShort(entries)
                .putInt((int) Math.min(size, LIMIT)).putInt((int) Math.min(directory, LIMIT)).putShort((short) 0);
        put(out, end);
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
        long seconds = attrs.lastModifiedTime().to(TimeUnit.SECONDS);
        if (attrs.isSymbolicLink()) {
            items.add(new Item(name, path, LINK | 0755, seconds));
        } else if (attrs.isDirectory()) {
            String dirName = name.endsWith("/") ? name : name + "/";
            items.add(new Item(dirName, path, DIRECTORY | permissions, seconds));
            try (DirectoryStream<Path> children = Files.newDirectoryStream(path)) {
                for (Path child : children) {
                    collect(child, dirName + child.getFileName(), items);
                }
            } catch (IOException e) {
                throw new BundleException("cannot zip " + path + ": " + e.getMessage(), e);
            }
        } else if (attrs.isRegularFile()) {
            items.add(new Item(name, path, FILE | permissions, seconds));
        } else {
            throw new BundleException("cannot zip " + path + ": not a file, directory or link");
        }
    }

    /** The mode bits of a permission set. */
    public static int permissions(Set<PosixFilePermission> set) {
        int mode = 0;
        for (PosixFilePermission p : set) {
            // OWNER_READ is the first constant and means 0400.
            mode |= 0400 >> p.ordinal();
        }
        return mode;
    }

    private static Written entry(FileChannel out, Item item, ChunkedDeflate deflate) throws IOException {
        byte[] name = item.name().getBytes(StandardCharsets.UTF_8);
        int flags = item.name().chars().allMatch(c -> c < 0x80) ? 0 : UTF8_NAMES;
        boolean isFile = (item.mode() & TYPE) == FILE;
        long fileSize = isFile ? Files.size(item.path()) : 0;
        boolean large = fileSize >= LARGE;
        int dos = dosTime(item.seconds());
        long offset = out.position();
        // The header's CRC and sizes are set once the data is written.
        ByteBuffer header = buffer(30 + name.length + 9 + (large ? 20 : 0));
        header.putInt(LOCAL).putShort((short) (large ? VERSION64 : VERSION)).putShort((short) flags)
                .putShort((short) 0).putInt(dos).putInt(0).putInt(0).putInt(0)
                .putShort((short) name.length).putShort((short) (9 + (large ? 20 : 0))).put(name);
        extendedTime(header, item.seconds());
        if (large) {
            header.putShort((short) ZIP64_EXTRA).putShort((short) 16).putLong(0).putLong(0);
        }
        put(out, header);
        long crc = 0;
        long size = 0;
        long compressed = 0;
        int method = STORED;
        if ((item.mode() & TYPE) == LINK) {
            byte[] target = Files.readSymbolicLink(item.path()).toString().getBytes(StandardCharsets.UTF_8);
            CRC32 sum = new CRC32();
            sum.update(target);
            crc = sum.getValue();
            write(out, ByteBuffer.wrap(target));
            size = compressed = target.length;
        } else if (isFile && fileSize > 0) {
            long start = out.position();
            try (InputStream in = Files.newInputStream(item.path(), LinkOption.NOFOLLOW_LINKS)) {
                ChunkedDeflate.Result r = deflate.write(in, (b, off, len) -> write(out, ByteBuffer.wrap(b, off, len)));
                method = r.deflated() ? DEFLATED : STORED;
                crc = r.crc();
                size = r.size();
            }
            compressed = out.position() - start;
        }
        if (!large && (size >= LIMIT || compressed >= LIMIT)) {
            throw new BundleException("cannot zip " + item.path() + ": it grew while it was zipped");
        }
        long end = out.position();
        ByteBuffer fix = buffer(4);
        fix.putShort((short) method);
        out.position(offset + 8);
        put(out, fix);
        ByteBuffer sums = buffer(12);
        sums.putInt((int) crc).putInt(large ? -1 : (int) compressed).putInt(large ? -1 : (int) size);
        out.position(offset + 14);
        put(out, sums);
        if (large) {
            ByteBuffer sizes = buffer(16);
            sizes.putLong(size).putLong(compressed);
            out.position(offset + 30 + name.length + 9 + 4);
            put(out, sizes);
        }
        out.position(end);
        return new Written(item, method, flags, crc, compressed, size, offset);
    }

    private static void central(FileChannel out, Written w) throws IOException {
        byte[] name = w.item().name().getBytes(StandardCharsets.UTF_8);
        boolean directory = (w.item().mode() & TYPE) == DIRECTORY;
        // ZIP64 holds, in this order, each field the classic record cannot.
        ByteBuffer zip64 = buffer(24);
        for (long value : new long[] {w.size(), w.compressed(), w.offset()}) {
            if (value >= LIMIT) {
                zip64.putLong(value);
            }
        }
        zip64.flip();
        int extra = 9 + (zip64.hasRemaining() ? 4 + zip64.remaining() : 0);
        int version = zip64.hasRemaining() ? VERSION64 : VERSION;
        ByteBuffer record = buffer(46 + name.length + extra);
        record.putInt(CENTRAL).putShort((short) (UNIX | version)).putShort((short) version)
                .putShort((short) w.flags()).putShort((short) w.method()).putInt(dosTime(w.item().seconds()))
                .putInt((int) w.crc()).putInt((int) Math.min(w.compressed(), LIMIT))
                .putInt((int) Math.min(w.size(), LIMIT)).putShort((short) name.length).putShort((short) extra)
                .putShort((short) 0).putShort((short) 0).putShort((short) 0)
                // The mode in the high half; MS-DOS's directory bit in the low one.
                .putInt(w.item().mode() << 16 | (directory ? 0x10 : 0))
                .putInt((int) Math.min(w.offset(), LIMIT)).put(name);
        extendedTime(record, w.item().seconds());
        if (zip64.hasRemaining()) {
            record.putShort((short) ZIP64_EXTRA).putShort((short) zip64.remaining()).put(zip64);
        }
        put(out, record);
    }

    /** The extended-timestamp field with the modification time only, as both records carry it. */
    private static void extendedTime(ByteBuffer b, long seconds) {
        b.putShort((short) EXTENDED_TIME).putShort((short) 5).put((byte) 1)
                .putInt((int) Math.max(Integer.MIN_VALUE, Math.min(Integer.MAX_VALUE, seconds)));
    }

    /**
     * MS-DOS time and date in one int (time in the low half), of the moment in UTC, within the
     * format's years 1980 to 2107; two-second steps.
     */
    static int dosTime(long seconds) {
        LocalDateTime t = LocalDateTime.ofEpochSecond(seconds, 0, ZoneOffset.UTC);
        if (t.getYear() < 1980) {
            t = LocalDateTime.of(1980, 1, 1, 0, 0);
        } else if (t.getYear() > 2107) {
            t = LocalDateTime.of(2107, 12, 31, 23, 59, 58);
        }
        int time = t.getHour() << 11 | t.getMinute() << 5 | t.getSecond() / 2;
        int date = (t.getYear() - 1980) << 9 | t.getMonthValue() << 5 | t.getDayOfMonth();
        return date << 16 | time;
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
