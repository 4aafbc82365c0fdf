// A UDIF disk image, the form a Mac opens as a .dmg: the sectors written to it cut into chunks of
// 1 MiB, each zlib-compressed, left as it is or, all zeros, not stored; then the block table in
// an XML property list and the koly trailer.
package vornalix.bundle.dmg;

import java.io.IOException;
import java.io.InterruptedIOException;
import java.io.OutputStream;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Base64;
import java.util.Deque;
import java.util.List;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.zip.CRC32;
import java.util.zip.Deflater;
import vornalix.bundle.base.BuildFacts;

/**
 * Written as a stream: what is written is the disk's content, a whole number of 512-byte
 * sectors, and {@link #close} ends the image. Chunks are compressed by a few workers side by
 * side and written in order. One partition spans the disk; its block table
 * carries the CRC-32 of the disk's content, the trailer the CRC-32 of the stored chunks (the
 * data fork) and of the block table's checksum, and a segment id derived from the content, so
 * that the same content gives the same bytes.
 */
final class Udif extends OutputStream {
    static final int SECTOR = 512;
    static final int CHUNK = 1 << 20;
    static final int ZERO_FILL = 0x00000000;
    static final int RAW = 0x00000001;
    static final int ZLIB = 0x80000005;
    static final int END = 0xffffffff;
    static final String PARTITION = "whole disk (Apple_ISO : 0)";
    private static final int CRC32_TYPE = 2;
    private static final int KOLY = 512;
    private static final int MISH_HEADER = 204;
    private static final int MISH_ENTRY = 40;

    /** One stored chunk: {@code type}, its sectors of the disk, its bytes in the file. */
    record Chunk(int type, long firstSector, long sectors, long offset, long length) {}

    /** A chunk compressed (or not), before it has its place in the file. */
    private record Stored(int type, long sectors, byte[] data) {}

    /**
     * zlib's default: level 9 makes a bundle's image 0.6 % smaller for 3.2 to 3.7 times the CPU
     * (a hello world's 99 MB: 33.04 MB in 2.4 s, 32.84 MB in 7.7 s; bench/README).
     */
    private static final int LEVEL = Deflater.DEFAULT_COMPRESSION;
    /** Chunks are compressed side by side; each alone, so the bytes do not depend on the number. */
    private static final int THREADS = Math.max(1, Math.min(8, Runtime.getRuntime().availableProcessors()));

    private final FileChannel out;
    private final byte[] buffer = new byte[CHUNK];
    /** The chunks being compressed, oldest first; at most twice as many as there are workers. */
    private final Deque<Future<Stored>> pending = new ArrayDeque<>();
    private final ExecutorService workers = Executors.newFixedThreadPool(THREADS, r -> {
        Thread t = new Thread(r, BuildFacts.PROGRAM + " disk image");
        t.setDaemon(true);
        return t;
    });
    private final CRC32 content = new CRC32();
    private final CRC32 fork = new CRC32();
    private final MessageDigest digest;
    private final List<Chunk> chunks = new ArrayList<>();
    private int filled;
    private long sectors;
    private long stored;
    private boolean closed;

    private Udif(FileChannel out) {
        this.out = out;
        try {
            digest = MessageDigest.getInstance("SHA-256");
        } catch (NoSuchAlgorithmException e) {
            throw new IllegalStateException(e);
        }
    }

    /** A new image at {@code file}, replacing what is there. */
    static Udif create(Path file) throws IOException {
        return new Udif(FileChannel.open(file, StandardOpenOption.CREATE, StandardOpenOption.TRUNCATE_EXISTING,
                StandardOpenOption.WRITE));
    }

    @Override
    public void write(int b) throws IOException {
        write(new byte[] {(byte) b}, 0, 1);
    }

    @Override
    public void write(byte[] b, int off, int len) throws IOException {
        while (len > 0) {
            int n = Math.min(len, CHUNK - filled);
            System.arraycopy(b, off, buffer, filled, n);
            filled += n;
            off += n;
            len -= n;
            if (filled == CHUNK) {
                chunk();
            }
        }
    }

    /** The buffered sectors, given to a worker to compress; the oldest written once enough wait. */
    private void chunk() throws IOException {
        if (filled % SECTOR != 0) {
            throw new IllegalStateException("a disk image holds whole sectors, not " + filled + " more bytes");
        }
        byte[] data = Arrays.copyOf(buffer, filled);
        content.update(data);
        digest.update(data);
        pending.add(workers.submit(() -> compressed(data)));
        filled = 0;
        while (pending.size() > 2 * THREADS) {
            store(pending.remove());
        }
    }

    /** A chunk as it is stored: not at all when zeros, compressed when that makes it smaller. */
    private static Stored compressed(byte[] data) {
        boolean zeros = true;
        for (byte b : data) {
            if (b != 0) {
                zeros = false;
                break;
            }
        }
        if (zeros) {
            return new Stored(ZERO_FILL, data.length / SECTOR, new byte[0]);
        }
        Deflater deflater = new Deflater(LEVEL);
        try {
            deflater.setInput(data);
            deflater.finish();
            byte[] out = new byte[data.length];
            int n = 0;
            while (!deflater.finished() && n < out.length) {
                n += deflater.deflate(out, n, out.length - n);
            }
            return deflater.finished() && n < data.length
                    ? new Stored(ZLIB, data.length / SECTOR, Arrays.copyOf(out, n))
                    : new Stored(RAW, data.length / SECTOR, data);
        } finally {
            deflater.end();
        }
    }

    /** Writes the oldest chunk once its worker is done. */
    private void store(Future<Stored> next) throws IOException {
        Stored c;
        try {
            c = next.get();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new InterruptedIOException("interrupted while the disk image was written");
        } catch (ExecutionException e) {
            throw new IllegalStateException(e.getCause());
        }
        put(ByteBuffer.wrap(c.data()));
        fork.update(c.data());
        chunks.add(new Chunk(c.type(), sectors, c.sectors(), stored, c.data().length));
        stored += c.data().length;
        sectors += c.sectors();
    }

    /** Stores what is buffered, then the block table and the trailer. */
    @Override
    public void close() throws IOException {
        if (closed) {
            return;
        }
        closed = true;
        try {
            if (filled > 0) {
                chunk();
            }
            while (!pending.isEmpty()) {
                store(pending.remove());
            }
            byte[] table = blockTable();
            byte[] plist = propertyList(table);
            long plistOffset = stored;
            put(ByteBuffer.wrap(plist));
            put(trailer(plistOffset, plist.length));
        } finally {
            workers.shutdownNow();
            out.close();
        }
    }

    /** The mish block table of the one partition. */
    private byte[] blockTable() {
        ByteBuffer t = ByteBuffer.allocate(MISH_HEADER + (chunks.size() + 1) * MISH_ENTRY);
        t.put("mish".getBytes(StandardCharsets.US_ASCII)).putInt(1).putLong(0).putLong(sectors).putLong(0);
        t.putInt(CHUNK / SECTOR).putInt(0).put(new byte[24]);
        checksum(t, content.getValue());
        t.putInt(chunks.size() + 1);
        for (Chunk c : chunks) {
            t.putInt(c.type()).putInt(0).putLong(c.firstSector()).putLong(c.sectors()).putLong(c.offset())
                    .putLong(c.length());
        }
        t.putInt(END).putInt(0).putLong(sectors).putLong(0).putLong(stored).putLong(0);
        return t.array();
    }

    private static void checksum(ByteBuffer b, long crc) {
        b.putInt(CRC32_TYPE).putInt(32).putInt((int) crc).put(new byte[124]);
    }

    private static byte[] propertyList(byte[] table) {
        String data = Base64.getMimeEncoder(64, new byte[] {'\n'}).encodeToString(table);
        StringBuilder b = new StringBuilder();
        b.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
                .append("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" ")
                .append("\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n")
                .append("<plist version=\"1.0\">\n<dict>\n")
                .append("\t<key>resource-fork</key>\n\t<dict>\n\t\t<key>blkx</key>\n\t\t<array>\n\t\t\t<dict>\n")
                .append("\t\t\t\t<key>Attributes</key>\n\t\t\t\t<string>0x0050</string>\n")
                .append("\t\t\t\t<key>CFName</key>\n\t\t\t\t<string>").append(PARTITION).append("</string>\n")
                .append("\t\t\t\t<key>Data</key>\n\t\t\t\t<data>\n");
        for (String line : data.split("\n")) {
            b.append("\t\t\t\t").append(line).append('\n');
        }
        b.append("\t\t\t\t</data>\n")
                .append("\t\t\t\t<key>ID</key>\n\t\t\t\t<string>0</string>\n")
                .append("\t\t\t\t<key>Name</key>\n\t\t\t\t<string>").append(PARTITION).append("</string>\n")
                .append("\t\t\t</dict>\n\t\t</array>\n\t</dict>\n</dict>\n</plist>\n");
        return b.toString().getBytes(StandardCharsets.UTF_8);
    }

    private ByteBuffer trailer(long plistOffset, long plistLength) {
        ByteBuffer k = ByteBuffer.allocate(KOLY);
        k.put("koly".getBytes(StandardCharsets.US_ASCII)).putInt(4).putInt(KOLY).putInt(1);
        k.putLong(0).putLong(0).putLong(stored).putLong(0).putLong(0);
        k.putInt(1).putInt(1);
        k.put(segmentId());
        checksum(k, fork.getValue());
        k.putLong(plistOffset).putLong(plistLength);
        k.put(new byte[120]);
        CRC32 master = new CRC32();
        master.update(ByteBuffer.allocate(4).putInt((int) content.getValue()).array());
        checksum(k, master.getValue());
        k.putInt(1).putLong(sectors).put(new byte[12]);
        return k.flip();
    }

    /** A name-based UUID of the content (version 5's layout over SHA-256). */
    private byte[] segmentId() {
        byte[] id = Arrays.copyOf(digest.digest(), 16);
        id[6] = (byte) (id[6] & 0x0f | 0x50);
        id[8] = (byte) (id[8] & 0x3f | 0x80);
        return id;
    }

    private void put(ByteBuffer data) throws IOException {
        while (data.hasRemaining()) {
            out.write(data);
        }
    }
}
