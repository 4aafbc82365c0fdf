// A child's output kept to a bounded size: its first bytes as they come, its last ones in memory
// until it ends, and the last line it wrote to standard error.
package vornalix.bundle.process;

import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;

final class BoundedLog implements AutoCloseable {
    /** The longest last line kept of standard error; a longer one is cut. */
    private static final int LINE = 1000;

    private final OutputStream out;
    private final long headLimit;
    private final byte[] tail;
    private long total;
    private int tailEnd;
    private boolean closed;
    private IOException failure;
    private final byte[] line = new byte[LINE];
    private int lineLength;
    private String lastError = "";

    private final boolean keepErrors;

    /**
     * Keeps the first {@code head} and the last {@code tail} bytes of what is written; standard
     * error only when {@code keepErrors} (else only its last line).
     */
    BoundedLog(OutputStream out, long head, int tail, boolean keepErrors) {
        this.out = out;
        this.headLimit = head;
        this.tail = new byte[tail];
        this.keepErrors = keepErrors;
    }

    /** Appends what a child wrote; {@code error} when it came from its standard error. */
    synchronized void write(byte[] b, int off, int len, boolean error) {
        if (closed) {
            return;
        }
        if (error) {
            noteLine(b, off, len);
            if (!keepErrors) {
                return;
            }
        }
        int toHead = (int) Math.max(0, Math.min(len, headLimit - total));
        if (toHead > 0 && failure == null) {
            try {
                out.write(b, off, toHead);
                out.flush();
            } catch (IOException e) {
                failure = e;
            }
        }
        total += len;
        // Only the last tail.length bytes of this write can stay.
        for (int i = Math.max(off + toHead, off + len - tail.length); i < off + len; i++) {
            tail[tailEnd] = b[i];
            tailEnd = (tailEnd + 1) % tail.length;
        }
    }

    private void noteLine(byte[] b, int off, int len) {
        for (int i = off; i < off + len; i++) {
            if (b[i] == '\n') {
                endLine();
            } else if (lineLength < LINE) {
                line[lineLength++] = b[i];
            }
        }
    }

    private void endLine() {
        String l = new String(line, 0, lineLength, StandardCharsets.UTF_8).strip();
        if (isOwn(l)) {
            lastError = l;
        }
        lineLength = 0;
    }

    /**
     * Not blank, and not the JVM's notice of options from the environment, which a JVM the
     * application's JVM starts (the one that writes the AOT cache) prints after it.
     */
    private static boolean isOwn(String line) {
        return !line.isEmpty() && !line.startsWith("Picked up ");
    }

    /** The last line that is not blank written to standard error, "" when none. */
    synchronized String lastError() {
        String pending = new String(line, 0, lineLength, StandardCharsets.UTF_8).strip();
        return Logs.shorten(isOwn(pending) ? pending : lastError);
    }

    /** Bytes written in all, kept or not. */
    synchronized long total() {
        return total;
    }

    /** Writes the kept tail after a line saying how much was left out, and closes the log. */
    @Override
    public synchronized void close() {
        if (closed) {
            return;
        }
        closed = true;
        try {
            long beyond = total - headLimit;
            if (beyond > 0 && failure == null) {
                int kept = (int) Math.min(beyond, tail.length);
                if (beyond > kept) {
                    out.write(("\n[" + (beyond - kept) + " bytes left out]\n").getBytes(StandardCharsets.UTF_8));
                }
                int start = Math.floorMod(tailEnd - kept, Math.max(1, tail.length));
                int first = Math.min(kept, tail.length - start);
                out.write(tail, start, first);
                out.write(tail, 0, kept - first);
            }
            out.close();
        } catch (IOException e) {
            failure = e;
        }
    }

    /** Why the log could not be written, null when it was. */
    synchronized IOException failure() {
        return failure;
    }
}
