// An application or document icon as macOS reads it: an .icns file copied, or one written here
// from a square PNG.
package vornalix.bundle;

import java.awt.AlphaComposite;
import java.awt.Graphics2D;
import java.awt.image.BufferedImage;
import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Iterator;
import java.util.List;
import javax.imageio.ImageIO;
import javax.imageio.ImageReader;
import javax.imageio.stream.ImageInputStream;

/**
 * Makes the bytes of an .icns file. An .icns source is checked and taken as it is; a PNG
 * source (square, at least {@link #MIN_SIZE} pixels) is scaled to every PNG entry macOS reads
 * that is not larger than the source, so nothing is enlarged.
 */
final class Icns {
    static {
        System.setProperty("java.awt.headless", "true");
    }

    /** The smallest PNG accepted: the largest 1x icon. */
    static final int MIN_SIZE = 512;

    /** An entry type and the pixel size of its image. */
    record Entry(String type, int size) {}

    /** The PNG entries, in the order they are written. */
    static final List<Entry> ENTRIES = List.of(
            new Entry("icp4", 16), new Entry("icp5", 32), new Entry("icp6", 64),
            new Entry("ic07", 128), new Entry("ic08", 256), new Entry("ic09", 512),
            new Entry("ic10", 1024), new Entry("ic11", 32), new Entry("ic12", 64),
            new Entry("ic13", 256), new Entry("ic14", 512));

    private static final byte[] PNG_SIGNATURE = {(byte) 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    private static final byte[] ICNS_MAGIC = {'i', 'c', 'n', 's'};

    private Icns() {}

    /** The .icns bytes for {@code source}, given to {@code option} (which the refusals name). */
    static byte[] of(String option, Path source) {
        String what = option + " " + source;
        byte[] bytes;
        try {
            if (!Files.isRegularFile(source)) {
                throw new BundleException(
                        what + (Files.exists(source) ? ": not a regular file" : ": no such file"));
            }
            bytes = Files.readAllBytes(source);
        } catch (NoSuchFileException e) {
            throw new BundleException(what + ": no such file");
        } catch (IOException e) {
            throw new BundleException(what + ": cannot read it: " + e.getMessage());
        }
        if (startsWith(bytes, ICNS_MAGIC)) {
            checkIcns(what, bytes);
            return bytes;
        }
        if (!startsWith(bytes, PNG_SIGNATURE)) {
            throw new BundleException(what + ": not a PNG image or an .icns file");
        }
        return fromPng(what, bytes);
    }

    private static boolean startsWith(byte[] bytes, byte[] prefix) {
        return bytes.length >= prefix.length
                && Arrays.equals(bytes, 0, prefix.length, prefix, 0, prefix.length);
    }

    /** The header's length is the file's, and the entries fill it exactly. */
    private static void checkIcns(String what, byte[] bytes) {
        ByteBuffer in = ByteBuffer.wrap(bytes);
        if (bytes.length < 8 || in.getInt(4) != bytes.length) {
            throw new BundleException(what + ": not a valid .icns file (its length is wrong)");
        }
        int pos = 8;
        while (pos < bytes.length) {
            int length = bytes.length - pos >= 8 ? in.getInt(pos + 4) : -1;
            if (length < 8 || length > bytes.length - pos) {
                throw new BundleException(
                        what + ": not a valid .icns file (a broken entry at offset " + pos + ")");
            }
            pos += length;
        }
        if (pos == 8) {
            throw new BundleException(what + ": not a valid .icns file (no images)");
        }
    }

    private static byte[] fromPng(String what, byte[] png) {
        BufferedImage image;
        try (ImageInputStream in = ImageIO.createImageInputStream(new ByteArrayInputStream(png))) {
            Iterator<ImageReader> readers = ImageIO.getImageReaders(in);
            if (!readers.hasNext()) {
                throw new BundleException(what + ": not a readable PNG image");
            }
            ImageReader reader = readers.next();
            try {
                reader.setInput(in, true, true);
                // The size is known before the pixels are decoded.
                int width = reader.getWidth(0);
                int height = reader.getHeight(0);
                if (width != height) {
                    throw new BundleException(what + ": the image is " + width + "x" + height
                            + " pixels; an icon must be square");
                }
                if (width < MIN_SIZE) {
                    throw new BundleException(what + ": the image is " + width + "x" + height
                            + " pixels; an icon needs at least " + MIN_SIZE + "x" + MIN_SIZE
                            + " (1024x1024 is best)");
                }
                image = reader.read(0);
            } finally {
                reader.dispose();
            }
        } catch (IOException | RuntimeException e) {
            if (e instanceof BundleException b) {
                throw b;
            }
            throw new BundleException(what + ": not a readable PNG image (" + e.getMessage() + ")");
        }
        return write(image);
    }

    private static byte[] write(BufferedImage source) {
        BufferedImage premultiplied = convert(source, BufferedImage.TYPE_INT_ARGB_PRE);
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        out.writeBytes(ICNS_MAGIC);
        out.writeBytes(new byte[4]); // the total length, set below
        for (Entry entry : ENTRIES) {
            if (entry.size() > source.getWidth()) {
                continue;
            }
            byte[] data = png(convert(scaled(premultiplied, entry.size()), BufferedImage.TYPE_INT_ARGB));
            out.writeBytes(entry.type().getBytes(StandardCharsets.US_ASCII));
            out.writeBytes(ByteBuffer.allocate(4).putInt(8 + data.length).array());
            out.writeBytes(data);
        }
        byte[] icns = out.toByteArray();
        ByteBuffer.wrap(icns).putInt(4, icns.length);
        return icns;
    }

    /**
     * The square image scaled down to {@code size} by area averaging: each pixel is the mean of
     * the premultiplied source pixels it covers, weighted by how much of each it covers, so fine
     * detail averages out instead of aliasing and partly transparent colours keep their hue.
     */
    static BufferedImage scaled(BufferedImage premultiplied, int size) {
        int from = premultiplied.getWidth();
        if (from == size) {
            return premultiplied;
        }
        int[] src = (int[]) premultiplied.getRaster().getDataElements(0, 0, from, from, null);
        Span[] spans = spans(from, size);
        // Rows first: from x from pixels to from x size, four premultiplied channels each.
        float[] rows = new float[from * size * 4];
        for (int y = 0; y < from; y++) {
            for (int x = 0; x < size; x++) {
                Span span = spans[x];
                int out = (y * size + x) * 4;
                for (int k = 0; k < span.weights().length; k++) {
                    int pixel = src[y * from + span.first() + k];
                    float w = span.weights()[k];
                    for (int c = 0; c < 4; c++) {
                        rows[out + c] += w * (pixel >>> (8 * c) & 0xff);
                    }
                }
            }
        }
        int[] dst = new int[size * size];
        float[] sum = new float[4];
        for (int y = 0; y < size; y++) {
            Span span = spans[y];
            for (int x = 0; x < size; x++) {
                Arrays.fill(sum, 0);
                for (int k = 0; k < span.weights().length; k++) {
                    int in = ((span.first() + k) * size + x) * 4;
                    for (int c = 0; c < 4; c++) {
                        sum[c] += span.weights()[k] * rows[in + c];
                    }
                }
                int pixel = 0;
                for (int c = 0; c < 4; c++) {
                    pixel |= Math.min(255, Math.round(sum[c])) << (8 * c);
                }
                dst[y * size + x] = pixel;
            }
        }
        BufferedImage image = new BufferedImage(size, size, BufferedImage.TYPE_INT_ARGB_PRE);
        image.getRaster().setDataElements(0, 0, size, size, dst);
        return image;
    }

    /** The source pixels from {@code first} on that one target pixel covers, and their shares. */
    private record Span(int first, float[] weights) {}

    private static Span[] spans(int from, int to) {
        Span[] spans = new Span[to];
        double scale = (double) from / to;
        for (int i = 0; i < to; i++) {
            double start = i * scale;
            double end = (i + 1) * scale;
            int first = (int) Math.floor(start);
            int last = Math.min(from, (int) Math.ceil(end));
            float[] weights = new float[last - first];
            for (int j = first; j < last; j++) {
                weights[j - first] = (float) ((Math.min(end, j + 1) - Math.max(start, j)) / scale);
            }
            spans[i] = new Span(first, weights);
        }
        return spans;
    }

    private static BufferedImage convert(BufferedImage image, int type) {
        if (image.getType() == type) {
            return image;
        }
        BufferedImage converted = new BufferedImage(image.getWidth(), image.getHeight(), type);
        Graphics2D g = converted.createGraphics();
        g.setComposite(AlphaComposite.Src);
        g.drawImage(image, 0, 0, null);
        g.dispose();
        return converted;
    }

    private static byte[] png(BufferedImage image) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        try {
            ImageIO.write(image, "png", out);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
        return out.toByteArray();
    }
}
