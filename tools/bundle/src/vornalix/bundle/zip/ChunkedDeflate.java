// A file's data deflated by a few workers side by side, as one raw deflate stream whose bytes do
// not depend on their number; or stored, when its start shows it does not deflate.
package vornalix.bundle.zip;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.InterruptedIOException;
import java.util.ArrayDeque;
import java.util.Arrays;
import java.util.Deque;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.zip.CRC32;
import java.util.zip.Deflater;

/**
 * The data is cut into chunks of {@link #CHUNK}; each is deflated alone, primed with the 32 KiB
 * before it as its dictionary and ended on a byte boundary by a sync flush (the last one by the
 * stream's end), so that the chunks' outputs, written in order, are one deflate stream, within a
 * few bytes a chunk of what one deflater makes. A file whose first chunk deflates to more than
 * {@link #STORE_ABOVE} of its size (modules jlink already compressed) is stored instead.
 */
final class ChunkedDeflate implements AutoCloseable {
    static final int CHUNK = 1 << 20;
    private static final int WINDOW = 32 << 10;
    /** Of a chunk's size: a file deflating to less is deflated (a jlink-compressed lib/modules, to 95 %: 1.2 MB less to download). */
    static final double STORE_ABOVE = 0.97;
    /** Files smaller than this are always deflated: their first chunk tells too little. */
    private static final int PROBE = 64 << 10;
    private static final int THREADS = Math.max(1, Math.min(8, Runtime.getRuntime().availableProcessors()));

    /** Where the stored bytes go. */
    @FunctionalInterface
    interface Sink {
        void write(byte[] b, int off, int len) throws IOException;
    }

    /** What was written: {@code deflated} or stored, the file's size and its CRC-32. */
    record Result(boolean deflated, long size, long crc) {}

    private final int level;
    private final ExecutorService workers = Executors.newFixedThreadPool(THREADS, r -> {
        Thread t = new Thread(r, "zip");
        t.setDaemon(true);
        return t;
    });

    ChunkedDeflate(int level) {
        this.level = level;
    }

    /** Writes the data of {@code in} to {@code out}, deflated or stored. */
    Result write(InputStream in, Sink out) throws IOException {
        CRC32 crc = new CRC32();
        long size = 0;
        byte[] chunk = in.readNBytes(CHUNK);
        byte[] next = chunk.length == CHUNK ? in.readNBytes(CHUNK) : new byte[0];
        crc.update(chunk);
        size += chunk.length;
        byte[] first = result(workers.submit(deflateTask(chunk, null, next.length == 0)));
        if (chunk.length >= PROBE && first.length > STORE_ABOVE * chunk.length) {
            out.write(chunk, 0, chunk.length);
            for (byte[] b = next; b.length > 0; b = in.readNBytes(CHUNK)) {
                crc.update(b);
                size += b.length;
                out.write(b, 0, b.length);
            }
            return new Result(false, size, crc.getValue());
        }
        out.write(first, 0, first.length);
        Deque<Future<byte[]>> pending = new ArrayDeque<>();
        try {
            byte[] previous = chunk;
            chunk = next;
            while (chunk.length > 0) {
                next = chunk.length == CHUNK ? in.readNBytes(CHUNK) : new byte[0];
                crc.update(chunk);
                size += chunk.length;
                byte[] dictionary = Arrays.copyOfRange(previous, Math.max(0, previous.length - WINDOW), previous.length);
                pending.add(workers.submit(deflateTask(chunk, dictionary, next.length == 0)));
                while (pending.size() > 2 * THREADS) {
                    byte[] done = result(pending.remove());
                    out.write(done, 0, done.length);
                }
                previous = chunk;
                chunk = next;
            }
            while (!pending.isEmpty()) {
                byte[] done = result(pending.remove());
                out.write(done, 0, done.length);
            }
        } finally {
            pending.forEach(f -> f.cancel(true));
        }
        return new Result(true, size, crc.getValue());
    }

    private java.util.concurrent.Callable<byte[]> deflateTask(byte[] data, byte[] dictionary, boolean last) {
        return () -> deflated(data, dictionary, last, level);
    }

    /** One chunk deflated, primed with {@code dictionary} (null: none), ended by a sync flush or, {@code last}, the stream's end. */
    static byte[] deflated(byte[] data, byte[] dictionary, boolean last, int level) {
        Deflater deflater = new Deflater(level, true);
        try {
            if (dictionary != null && dictionary.length > 0) {
                deflater.setDictionary(dictionary);
            }
            deflater.setInput(data);
            ByteArrayOutputStream out = new ByteArrayOutputStream(data.length / 2 + 64);
            byte[] buffer = new byte[64 << 10];
            if (last) {
                deflater.finish();
                while (!deflater.finished()) {
                    out.write(buffer, 0, deflater.deflate(buffer));
                }
            } else {
                int n;
                do {
                    n = deflater.deflate(buffer, 0, buffer.length, Deflater.SYNC_FLUSH);
                    out.write(buffer, 0, n);
                } while (n == buffer.length || !deflater.needsInput());
            }
            return out.toByteArray();
        } finally {
            deflater.end();
        }
    }

    private static byte[] result(Future<byte[]> f) throws IOException {
        try {
            return f.get();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new InterruptedIOException("interrupted");
        } catch (ExecutionException e) {
            throw new IOException(e.getCause());
        }
    }

    @Override
    public void close() {
        workers.shutdownNow();
    }
}
