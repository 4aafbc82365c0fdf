// An image's format and pixel size, read from its first bytes: images are judged before
// anything decodes them, since a small file can claim a size no memory holds.
package vornalix.bundle.mac;

import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.FileOps;

/** The format ("PNG", "GIF" or "JPEG") and the size in pixels an image's header states. */
record ImageHeader(String format, int width, int height) {
    static final byte[] PNG_SIGNATURE = {(byte) 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    private static final byte[] GIF_SIGNATURE = {'G', 'I', 'F', '8'};
    private static final byte[] JPEG_SIGNATURE = {(byte) 0xff, (byte) 0xd8, (byte) 0xff};

    /** How much of a JPEG file is searched for its frame header. */
    private static final int JPEG_SEARCH = 1 << 20;

    static boolean isPng(byte[] head) {
        return startsWith(head, PNG_SIGNATURE);
    }

    /**
     * The header of the image in {@code file}; {@code what} names it in the refusals. Refused
     * when the file is none of the three formats or its header is broken.
     */
    static ImageHeader read(String what, Path file) {
        byte[] head;
        try (InputStream in = Files.newInputStream(file)) {
            head = in.readNBytes(JPEG_SEARCH);
        } catch (IOException e) {
            throw new BundleException(what + ": cannot read it: " + FileOps.reason(e));
        }
        return of(what, head);
    }

    /** The header in the first bytes of an image. */
    static ImageHeader of(String what, byte[] head) {
        ByteBuffer b = ByteBuffer.wrap(head);
        if (isPng(head)) {
            // The first chunk is IHDR: width and height as four-byte numbers.
            if (head.length < 24 || !new String(head, 12, 4, java.nio.charset.StandardCharsets.US_ASCII).equals("IHDR")) {
                throw new BundleException(what + ": not a readable PNG image (no IHDR chunk first)");
            }
            return sized(what, "PNG", b.getInt(16), b.getInt(20));
        }
        if (startsWith(head, GIF_SIGNATURE)) {
            if (head.length < 10) {
                throw new BundleException(what + ": not a readable GIF image (too short)");
            }
            b.order(ByteOrder.LITTLE_ENDIAN);
            return sized(what, "GIF", b.getShort(6) & 0xffff, b.getShort(8) & 0xffff);
        }
        if (startsWith(head, JPEG_SIGNATURE)) {
            return jpeg(what, head);
        }
        throw new BundleException(what + ": not a PNG, GIF or JPEG image");
    }

    // The markers after the start of image, each with its length, up to a start of frame.
    private static ImageHeader jpeg(String what, byte[] head) {
        ByteBuffer b = ByteBuffer.wrap(head);
        int pos = 2;
        while (pos + 4 <= head.length) {
            if ((head[pos] & 0xff) != 0xff) {
                break;
            }
            int marker = head[pos + 1] & 0xff;
            if (marker == 0xff) {
                pos++; // fill byte
                continue;
            }
            if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
                pos += 2;
                continue;
            }
            int length = b.getShort(pos + 2) & 0xffff;
            boolean frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
            if (frame && length >= 7 && pos + 9 <= head.length) {
                return sized(what, "JPEG", b.getShort(pos + 7) & 0xffff, b.getShort(pos + 5) & 0xffff);
            }
            if (length < 2 || marker == 0xd9 || marker == 0xda) {
                break;
            }
            pos += 2 + length;
        }
        throw new BundleException(what + ": not a readable JPEG image (no frame header)");
    }

    private static ImageHeader sized(String what, String format, int width, int height) {
        if (width <= 0 || height <= 0) {
            throw new BundleException(what + ": not a readable " + format + " image (its size is "
                    + Integer.toUnsignedString(width) + "x" + Integer.toUnsignedString(height) + ")");
        }
        return new ImageHeader(format, width, height);
    }

    /** Refuses an image larger than {@code max} pixels in either direction. */
    ImageHeader atMost(String what, int max) {
        if (width > max || height > max) {
            throw new BundleException(what + ": the image is " + width + "x" + height + " pixels; at most "
                    + max + "x" + max + " is taken");
        }
        return this;
    }

    /** Refuses a file larger than {@code max} bytes, before it is read. */
    static void sizeAtMost(String what, Path file, long max) {
        long size;
        try {
            size = Files.size(file);
        } catch (IOException e) {
            throw new BundleException(what + ": cannot read it: " + FileOps.reason(e));
        }
        if (size > max) {
            throw new BundleException(what + ": " + size + " bytes; at most " + (max >> 20) + " MiB is taken");
        }
    }

    private static boolean startsWith(byte[] bytes, byte[] prefix) {
        return bytes.length >= prefix.length && Arrays.equals(bytes, 0, prefix.length, prefix, 0, prefix.length);
    }
}
