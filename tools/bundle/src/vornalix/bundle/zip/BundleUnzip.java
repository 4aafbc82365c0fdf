// The tool's own reader of a bundle's zip, for where the system has no unzip: directories, files
// with their modes, links, and the times of the UTC field (MS-DOS time, as UTC, without one).
package vornalix.bundle.zip;

import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.channels.Channels;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.BasicFileAttributeView;
import java.nio.file.attribute.FileTime;
import java.nio.file.attribute.PosixFilePermission;
import java.time.LocalDateTime;
import java.time.ZoneOffset;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;
import java.util.concurrent.TimeUnit;
import java.util.zip.Inflater;
import java.util.zip.InflaterInputStream;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.FileOps;

/** Unpacks zips as {@link BundleZip} writes them, refusing any entry that would leave the target. */
public final class BundleUnzip {
    /** One entry of the central directory; {@code mode} is 0 when the zip has none. */
    private record Entry(String name, int method, long compressed, long offset, int mode, long seconds) {}

    private BundleUnzip() {}

    /** Unpacks {@code zip} into the directory {@code into}, which exists. */
    public static void unpack(Path zip, Path into) {
        try (FileChannel in = FileChannel.open(zip, StandardOpenOption.READ)) {
            List<Entry> entries = central(in);
            List<Entry> dirs = new ArrayList<>();
            for (Entry e : entries) {
                Path target = target(zip, into, e);
                Files.createDirectories(target.getParent());
                int type = e.mode() & BundleZip.TYPE;
                if (type == BundleZip.DIRECTORY || e.name().endsWith("/")) {
                    Files.createDirectories(target);
                    dirs.add(e);
                    continue;
                }
                try (InputStream data = data(in, e)) {
                    if (type == BundleZip.LINK) {
                        String link = new String(data.readAllBytes(), StandardCharsets.UTF_8);
                        Files.createSymbolicLink(target, Path.of(link));
                    } else {
                        Files.copy(data, target);
                        if (e.mode() != 0) {
                            Files.setPosixFilePermissions(target, permissions(e.mode()));
                        }
                    }
                }
                setTime(target, e.seconds());
            }
            // Directories last, deepest first: filling them changed their times.
            for (int i = dirs.size() - 1; i >= 0; i--) {
                Entry e = dirs.get(i);
                Path target = target(zip, into, e);
                if (e.mode() != 0) {
                    Files.setPosixFilePermissions(target, permissions(e.mode()));
                }
                setTime(target, e.seconds());
            }
        } catch (IOException e) {
            throw new BundleException("cannot unpack " + zip + ": " + FileOps.reason(e));
        }
    }

    private static Path target(Path zip, Path into, Entry e) {
        Path target = into.resolve(e.name()).normalize();
        if (e.name().startsWith("/") || !target.startsWith(into) || target.equals(into)) {
            throw new BundleException("cannot unpack " + zip + ": the entry " + e.name() + " leaves the directory");
        }
        return target;
    }

    /** The central directory's entries, in order, from the classic or ZIP64 end record. */
    private static List<Entry> central(FileChannel in) throws IOException {
        long length = in.size();
        if (length < 22) {
            throw new IOException("not a zip");
        }
        // Written without a comment: the end record is the last 22 bytes.
        ByteBuffer end = read(in, length - 22, 22);
        if (end.getInt(0) != BundleZip.END) {
            throw new IOException("no end record where a bundle's zip has it");
        }
        long count = end.getShort(10) & 0xffff;
        long size = end.getInt(12) & BundleZip.LIMIT;
        long start = end.getInt(16) & BundleZip.LIMIT;
        if (length >= 42 && read(in, length - 42, 4).getInt(0) == BundleZip.LOCATOR64) {
            ByteBuffer end64 = read(in, read(in, length - 42, 20).getLong(8), 56);
            if (end64.getInt(0) != BundleZip.END64) {
                throw new IOException("a ZIP64 locator without its end record");
            }
            count = end64.getLong(32);
            size = end64.getLong(40);
            start = end64.getLong(48);
        }
        ByteBuffer dir = read(in, start, Math.toIntExact(size));
        List<Entry> entries = new ArrayList<>();
        for (long i = 0; i < count; i++) {
            if (dir.getInt() != BundleZip.CENTRAL) {
                throw new IOException("a broken central directory");
            }
            int madeBy = dir.getShort() & 0xffff;
            dir.getShort(); // version needed
            dir.getShort(); // flags
            int method = dir.getShort() & 0xffff;
            int dos = dir.getInt();
            dir.getInt(); // CRC, checked by the inflater's stream end only
            long compressed = dir.getInt() & BundleZip.LIMIT;
            long uncompressed = dir.getInt() & BundleZip.LIMIT;
            int nameLength = dir.getShort() & 0xffff;
            int extraLength = dir.getShort() & 0xffff;
            int commentLength = dir.getShort() & 0xffff;
            dir.getShort(); // disk
            dir.getShort(); // internal attributes
            int external = dir.getInt();
            long offset = dir.getInt() & BundleZip.LIMIT;
            byte[] name = new byte[nameLength];
            dir.get(name);
            long seconds = dosSeconds(dos);
            int extraEnd = dir.position() + extraLength;
            while (dir.position() + 4 <= extraEnd) {
                int tag = dir.getShort() & 0xffff;
                int len = dir.getShort() & 0xffff;
                int next = dir.position() + len;
                if (tag == BundleZip.EXTENDED_TIME && len >= 5 && (dir.get() & 1) != 0) {
                    seconds = dir.getInt();
                } else if (tag == BundleZip.ZIP64_EXTRA) {
                    if (uncompressed == BundleZip.LIMIT) {
                        uncompressed = dir.getLong();
                    }
                    if (compressed == BundleZip.LIMIT) {
                        compressed = dir.getLong();
                    }
                    if (offset == BundleZip.LIMIT) {
                        offset = dir.getLong();
                    }
                }
                dir.position(next);
            }
            dir.position(extraEnd + commentLength);
            int mode = (madeBy >> 8) == 3 ? external >>> 16 : 0;
            entries.add(new Entry(new String(name, StandardCharsets.UTF_8), method, compressed, offset, mode, seconds));
        }
        return entries;
    }

    /** The entry's data, inflated when deflated. */
    private static InputStream data(FileChannel in, Entry e) throws IOException {
        ByteBuffer local = read(in, e.offset(), 30);
        if (local.getInt(0) != BundleZip.LOCAL) {
            throw new IOException("no local header for " + e.name());
        }
        long dataStart = e.offset() + 30 + (local.getShort(26) & 0xffff) + (local.getShort(28) & 0xffff);
        InputStream raw = new java.io.BufferedInputStream(
                new BoundedInput(Channels.newInputStream(in.position(dataStart)), e.compressed()), 1 << 16);
        if (e.method() == BundleZip.STORED) {
            return raw;
        }
        if (e.method() != BundleZip.DEFLATED) {
            throw new IOException(e.name() + " is compressed in a way the tool does not read (method " + e.method() + ")");
        }
        Inflater inflater = new Inflater(true);
        return new InflaterInputStream(raw, inflater, 1 << 16) {
            @Override
            public void close() throws IOException {
                super.close();
                inflater.end();
            }
        };
    }

    /** At most {@code left} bytes of a stream, which is not closed with this one. */
    private static final class BoundedInput extends InputStream {
        private final InputStream in;
        private long left;

        BoundedInput(InputStream in, long left) {
            this.in = in;
            this.left = left;
        }

        @Override
        public int read() throws IOException {
            byte[] one = new byte[1];
            return read(one, 0, 1) == 1 ? one[0] & 0xff : -1;
        }

        @Override
        public int read(byte[] b, int off, int len) throws IOException {
            if (left <= 0) {
                return -1;
            }
            int n = in.read(b, off, (int) Math.min(len, left));
            if (n > 0) {
                left -= n;
            }
            return n;
        }
    }

    private static ByteBuffer read(FileChannel in, long position, int size) throws IOException {
        ByteBuffer b = ByteBuffer.allocate(size).order(ByteOrder.LITTLE_ENDIAN);
        while (b.hasRemaining()) {
            if (in.read(b, position + b.position()) < 0) {
                throw new IOException("cut short");
            }
        }
        return b.flip();
    }

    /** MS-DOS time and date (time in the low half), read as UTC as the writer wrote them. */
    private static long dosSeconds(int dos) {
        int time = dos & 0xffff;
        int date = dos >>> 16;
        try {
            return LocalDateTime.of(1980 + (date >> 9), Math.max(1, (date >> 5) & 15), Math.max(1, date & 31),
                    time >> 11, (time >> 5) & 63, Math.min(59, (time & 31) * 2)).toEpochSecond(ZoneOffset.UTC);
        } catch (java.time.DateTimeException e) {
            return 0;
        }
    }

    private static Set<PosixFilePermission> permissions(int mode) {
        Set<PosixFilePermission> set = java.util.EnumSet.noneOf(PosixFilePermission.class);
        for (PosixFilePermission p : PosixFilePermission.values()) {
            // OWNER_READ is the first constant and means 0400.
            if ((mode & (0400 >> p.ordinal())) != 0) {
                set.add(p);
            }
        }
        return set;
    }

    private static void setTime(Path p, long seconds) throws IOException {
        FileTime t = FileTime.from(seconds, TimeUnit.SECONDS);
        Files.getFileAttributeView(p, BasicFileAttributeView.class, LinkOption.NOFOLLOW_LINKS).setTimes(t, null, null);
    }
}
