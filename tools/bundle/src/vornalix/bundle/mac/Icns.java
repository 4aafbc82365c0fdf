// An application or document icon as macOS reads it: an .icns file copied, or one written here
// from a square PNG.
package vornalix.bundle.mac;

import java.awt.AlphaComposite;
import java.awt.Graphics2D;
import java.awt.color.ColorSpace;
import java.awt.image.BufferedImage;
import java.awt.image.ColorModel;
import java.awt.image.ComponentColorModel;
import java.awt.image.Raster;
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
import javax.imageio.stream.ImageOutputStream;
import javax.imageio.stream.MemoryCacheImageInputStream;
import javax.imageio.stream.MemoryCacheImageOutputStream;
import vornalix.bundle.base.BundleException;

/**
 * Makes the bytes of an .icns file. An .icns source is checked and taken as it is; a PNG
 * source (square) is scaled to every PNG entry macOS reads that is not larger than the source,
 * one smaller than {@link #FULL_SIZE} first scaled up to it, with a line that says so.
 */
public final class Icns {
    /** The smallest PNG accepted: the smallest entry macOS reads. */
    static final int MIN_SIZE = 16;
    /** The largest 1x icon: a smaller source is scaled up to it. */
    static final int FULL_SIZE = 512;
    /** What macOS shows best: the largest entry. */
    static final int BEST_SIZE = 1024;
    /** The largest PNG accepted, four times the largest entry each way. */
    static final int MAX_SIZE = 4096;
    /** The largest icon file accepted, in bytes. */
    static final long MAX_BYTES = 64L << 20;

    /** An entry type and the pixel size of its image. */
    record Entry(String type, int size) {}

    /** The PNG entries, in the order they are written. */
    static final List<Entry> ENTRIES = List.of(
            new Entry("icp4", 16), new Entry("icp5", 32), new Entry("icp6", 64),
            new Entry("ic07", 128), new Entry("ic08", 256), new Entry("ic09", 512),
            new Entry("ic10", 1024), new Entry("ic11", 32), new Entry("ic12", 64),
            new Entry("ic13", 256), new Entry("ic14", 512));

    private static final byte[] ICNS_MAGIC = {'i', 'c', 'n', 's'};
    private static final byte[] JPEG_2000 = {0, 0, 0, 12, 'j', 'P', ' ', ' ', '\r', '\n', (byte) 0x87, '\n'};
    private static final byte[] J2K_CODESTREAM = {(byte) 0xff, 0x4f, (byte) 0xff, 0x51};

    /** What an entry of an .icns file holds. */
    private enum Kind { COMPRESSED, ARGB, RGB, MASK, META }

    /**
     * The entry types macOS reads, with what each holds and, for an uncompressed one, its
     * length without the header.
     */
    private record Known(Kind kind, int length) {}

    private static final java.util.Map<String, Known> KNOWN = known();

    private static java.util.Map<String, Known> known() {
        java.util.Map<String, Known> k = new java.util.HashMap<>();
        for (Entry e : ENTRIES) {
            k.put(e.type(), new Known(Kind.COMPRESSED, 0));
        }
        k.put("ic04", new Known(Kind.ARGB, 0));
        k.put("ic05", new Known(Kind.ARGB, 0));
        k.put("icsb", new Known(Kind.ARGB, 0));
        for (String rgb : List.of("is32", "il32", "ih32", "it32", "icsB", "sb24", "SB24")) {
            k.put(rgb, new Known(Kind.RGB, 0));
        }
        k.put("s8mk", new Known(Kind.MASK, 16 * 16));
        k.put("l8mk", new Known(Kind.MASK, 32 * 32));
        k.put("h8mk", new Known(Kind.MASK, 48 * 48));
        k.put("t8mk", new Known(Kind.MASK, 128 * 128));
        k.put("ics#", new Known(Kind.MASK, 2 * 16 * 16 / 8));
        k.put("ICN#", new Known(Kind.MASK, 2 * 32 * 32 / 8));
        k.put("ich#", new Known(Kind.MASK, 2 * 48 * 48 / 8));
        k.put("icm#", new Known(Kind.MASK, 2 * 16 * 12 / 8));
        for (String meta : List.of("TOC ", "icnV", "name", "info")) {
            k.put(meta, new Known(Kind.META, 0));
        }
        return k;
    }

    private Icns() {}

    /**
     * The .icns bytes for {@code source}, given to {@code option} (which the refusals name);
     * what the packager should know of it goes to {@code notice}.
     */
    public static byte[] of(String option, Path source, java.util.function.Consumer<String> notice) {
        String what = option + " " + source;
        byte[] bytes;
        try {
            if (!Files.isRegularFile(source)) {
                throw new BundleException(
                        what + (Files.exists(source) ? ": not a regular file" : ": no such file"));
            }
            ImageHeader.sizeAtMost(what, source, MAX_BYTES);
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
        if (!ImageHeader.isPng(bytes)) {
            throw new BundleException(what + ": not a PNG image or an .icns file");
        }
        return fromPng(what, bytes, notice);
    }

    private static boolean startsWith(byte[] bytes, byte[] prefix) {
        return bytes.length >= prefix.length
                && Arrays.equals(bytes, 0, prefix.length, prefix, 0, prefix.length);
    }

    /**
     * The header's length is the file's, the entries fill it exactly, each is of a type macOS
     * reads and holds what that type holds, and at least one is an image.
     */
    private static void checkIcns(String what, byte[] bytes) {
        ByteBuffer in = ByteBuffer.wrap(bytes);
        if (bytes.length < 8 || in.getInt(4) != bytes.length) {
            throw new BundleException(what + ": not a valid .icns file (its length is wrong)");
        }
        int pos = 8;
        boolean image = false;
        while (pos < bytes.length) {
            int length = bytes.length - pos >= 8 ? in.getInt(pos + 4) : -1;
            if (length < 8 || length > bytes.length - pos) {
                throw new BundleException(
                        what + ": not a valid .icns file (a broken entry at offset " + pos + ")");
            }
            String type = new String(bytes, pos, 4, StandardCharsets.ISO_8859_1);
            Known known = KNOWN.get(type);
            if (known == null) {
                throw new BundleException(what + ": not a valid .icns file (an entry of unknown type '"
                        + type + "' at offset " + pos + ")");
            }
            byte[] data = Arrays.copyOfRange(bytes, pos + 8, pos + length);
            if (!holds(known, data)) {
                throw new BundleException(what + ": not a valid .icns file (the entry '" + type
                        + "' at offset " + pos + " holds no image of its type)");
            }
            if (ImageHeader.isPng(data)) {
                // macOS decodes it whole wherever it shows the icon.
                String entry = what + ": the entry '" + type + "' at offset " + pos;
                ImageHeader.of(entry, data).atMost(entry, MAX_SIZE);
            }
            image |= known.kind() != Kind.META;
            pos += length;
        }
        if (!image) {
            throw new BundleException(what + ": not a valid .icns file (no images)");
        }
    }

    private static boolean holds(Known known, byte[] data) {
        return switch (known.kind()) {
            case COMPRESSED -> ImageHeader.isPng(data) || startsWith(data, JPEG_2000) || startsWith(data, J2K_CODESTREAM);
            case ARGB -> startsWith(data, "ARGB".getBytes(StandardCharsets.US_ASCII)) || ImageHeader.isPng(data);
            case RGB, META -> data.length > 0;
            case MASK -> data.length == known.length();
        };
    }

    private static byte[] fromPng(String what, byte[] png, java.util.function.Consumer<String> notice) {
        BufferedImage image;
        // In memory: no cache file in a temporary directory that may be read-only or full.
        try (ImageInputStream in = new MemoryCacheImageInputStream(new ByteArrayInputStream(png))) {
            Iterator<ImageReader> readers = ImageIO.getImageReaders(in);
            if (!readers.hasNext()) {
                throw new BundleException(what + ": not a readable PNG image");
            }
            ImageReader reader = readers.next();
            try {
                reader.setInput(in, true, true);
                // The size is known before the pixels are decoded, and judged before.
                ImageHeader header = ImageHeader.of(what, png).atMost(what, MAX_SIZE);
                int width = header.width();
                int height = header.height();
                if (width != height) {
                    throw new BundleException(what + ": the image is " + width + "x" + height
                            + " pixels; an icon must be square");
                }
                if (width < MIN_SIZE) {
                    throw new BundleException(what + ": the image is " + width + "x" + height
                            + " pixels; an icon needs at least " + MIN_SIZE + "x" + MIN_SIZE + " (" + BEST_SIZE
                            + "x" + BEST_SIZE + " is best)");
                }
                image = srgb(reader.read(0));
                if (width < FULL_SIZE) {
                    image = scaledUp(image, FULL_SIZE);
                    notice.accept(what + ": the image is " + width + "x" + height + " pixels, scaled up to "
                            + FULL_SIZE + "x" + FULL_SIZE + " for the larger icon sizes; macOS shows one of "
                            + BEST_SIZE + "x" + BEST_SIZE + " best");
                }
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

    /** A small image scaled up smoothly (bicubic), to {@code size} pixels each way. */
    private static BufferedImage scaledUp(BufferedImage image, int size) {
        BufferedImage up = new BufferedImage(size, size, BufferedImage.TYPE_INT_ARGB);
        java.awt.Graphics2D g = up.createGraphics();
        try {
            g.setRenderingHint(java.awt.RenderingHints.KEY_INTERPOLATION,
                    java.awt.RenderingHints.VALUE_INTERPOLATION_BICUBIC);
            g.setRenderingHint(java.awt.RenderingHints.KEY_RENDERING, java.awt.RenderingHints.VALUE_RENDER_QUALITY);
            g.drawImage(image, 0, 0, size, size, null);
        } finally {
            g.dispose();
        }
        return up;
    }

    /**
     * The image with its gray samples taken as the sRGB values PNG means them to be: Java 2D
     * would convert them from a linear gray and lighten every mid-tone.
     */
    static BufferedImage srgb(BufferedImage image) {
        ColorModel cm = image.getColorModel();
        if (!(cm instanceof ComponentColorModel) || cm.getColorSpace().getType() != ColorSpace.TYPE_GRAY) {
            return image;
        }
        Raster raster = image.getRaster();
        int width = image.getWidth();
        int height = image.getHeight();
        boolean alpha = raster.getNumBands() > 1;
        int grayMax = (1 << cm.getComponentSize(0)) - 1;
        int alphaMax = alpha ? (1 << cm.getComponentSize(1)) - 1 : 1;
        int[] argb = new int[width * height];
        int[] gray = new int[width];
        int[] opacity = new int[width];
        for (int y = 0; y < height; y++) {
            raster.getSamples(0, y, width, 1, 0, gray);
            if (alpha) {
                raster.getSamples(0, y, width, 1, 1, opacity);
            }
            for (int x = 0; x < width; x++) {
                int g = (gray[x] * 255 + grayMax / 2) / grayMax;
                int a = alpha ? (opacity[x] * 255 + alphaMax / 2) / alphaMax : 255;
                argb[y * width + x] = a << 24 | g << 16 | g << 8 | g;
            }
        }
        BufferedImage converted = new BufferedImage(width, height, BufferedImage.TYPE_INT_ARGB);
        converted.getRaster().setDataElements(0, 0, width, height, argb);
        return converted;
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
        try (ImageOutputStream stream = new MemoryCacheImageOutputStream(out)) {
            ImageIO.write(image, "png", stream);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
        return out.toByteArray();
    }
}
