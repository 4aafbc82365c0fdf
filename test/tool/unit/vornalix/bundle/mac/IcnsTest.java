// Unit checks of the .icns maker: the entries read back as PNGs of their sizes, the scaling
// keeps colours and averages detail, .icns files pass through, and every refusal.
package vornalix.bundle.mac;

import java.awt.image.BufferedImage;
import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import javax.imageio.ImageIO;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.TempDir;

final class IcnsTest {
    public static void main(String[] args) throws IOException {
        try (TempDir tmp = new TempDir()) {
            Path dir = tmp.path;
            withoutTemporaryDirectory(dir);
            entries(dir);
            scaling(dir);
            colourTypes(dir);
            refused(dir);
        }
        Check.done();
    }

    /**
     * No image is cached in a temporary directory: an icon is made by a JVM whose temporary
     * directory is not there, as a read-only one cannot be written.
     */
    private static void withoutTemporaryDirectory(Path dir) throws IOException {
        Check.run("no temporary directory", () -> {
            Path source = png(dir, "cached.png", 512, 512, 0xff3366cc);
            Process p = new ProcessBuilder(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                    "-Djava.io.tmpdir=" + dir.resolve("no-such-directory"), "-cp",
                    System.getProperty("java.class.path"), MakeIcon.class.getName(), source.toString())
                    .redirectErrorStream(true).start();
            String output = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
            Check.eq(0, p.waitFor(), "exit status: " + output);
            Check.eq("10 entries\n", output, "output");
        });
    }

    /** Makes the icon of the PNG it is given and says how many entries it has. */
    static final class MakeIcon {
        public static void main(String[] args) throws IOException {
            System.out.print(read(Icns.of("--icon", Path.of(args[0]), n -> {})).size() + " entries\n");
        }
    }

    /**
     * A PNG of every colour type and depth, written here byte by byte: gray, gray with alpha,
     * gray with a transparent value, RGB (also with one), RGBA and a palette. Every entry holds
     * the reference resize of the pixels the file means: their premultiplied mean over each
     * block, as sRGB values.
     */
    private static void colourTypes(Path dir) {
        record Case(String name, int colourType, int depth, byte[] trns) {}
        List<Case> cases = List.of(
                new Case("gray 8", 0, 8, null), new Case("gray 16", 0, 16, null),
                new Case("gray 4", 0, 4, null), new Case("gray 1", 0, 1, null),
                new Case("gray with tRNS 8", 0, 8, new byte[] {0, 116}),
                new Case("gray with tRNS 16", 0, 16, new byte[] {116, 116}),
                new Case("gray with alpha 8", 4, 8, null), new Case("gray with alpha 16", 4, 16, null),
                new Case("RGB 8", 2, 8, null), new Case("RGB 16", 2, 16, null),
                new Case("RGB with tRNS 8", 2, 8, new byte[] {0, 116, 0, 40, 0, (byte) 200}),
                new Case("RGBA 8", 6, 8, null), new Case("RGBA 16", 6, 16, null),
                new Case("palette 8", 3, 8, null), new Case("palette 2", 3, 2, null));
        for (Case c : cases) {
            Check.run(c.name(), () -> {
                RawPng png = new RawPng(c.colourType(), c.depth(), c.trns());
                Path file = dir.resolve(c.name().replace(' ', '-') + ".png");
                Files.write(file, png.bytes());
                for (Read e : read(Icns.of("--icon", file, n -> {}))) {
                    int size = e.image().getWidth();
                    int block = RawPng.SIZE / size;
                    for (int y = 0; y < size; y += Math.max(1, size / 8)) {
                        for (int x = 0; x < size; x += Math.max(1, size / 8)) {
                            int want = png.mean(x * block, y * block, block);
                            int got = e.image().getRGB(x, y);
                            if (!close(want, got)) {
                                Check.fail(c.name() + " " + e.type() + " at " + x + "," + y + ": expected "
                                        + Integer.toHexString(want) + " but was " + Integer.toHexString(got));
                                return;
                            }
                        }
                    }
                }
            });
        }
    }

    // Alpha and the colours weighted by it within 2 of each other: how much of a colour shows
    // is what counts, so that of a pixel nearly transparent barely does.
    private static boolean close(int want, int got) {
        int wantAlpha = want >>> 24;
        int gotAlpha = got >>> 24;
        if (Math.abs(wantAlpha - gotAlpha) > 2) {
            return false;
        }
        for (int shift = 0; shift < 24; shift += 8) {
            double w = (want >>> shift & 0xff) * wantAlpha / 255.0;
            double g = (got >>> shift & 0xff) * gotAlpha / 255.0;
            if (Math.abs(w - g) > 2) {
                return false;
            }
        }
        return true;
    }

    /**
     * A 512x512 PNG in blocks of 8x8 pixels, each block one sample value, so that every entry
     * down to 64 pixels is a plain reference; smaller ones average blocks.
     */
    static final class RawPng {
        static final int SIZE = 512;
        private final int colourType;
        private final int depth;
        private final byte[] trns;
        private final int[][] samples; // per pixel, the samples of its channels

        RawPng(int colourType, int depth, byte[] trns) {
            this.colourType = colourType;
            this.depth = depth;
            this.trns = trns;
            int channels = switch (colourType) {
                case 0, 3 -> 1;
                case 4 -> 2;
                case 2 -> 3;
                default -> 4;
            };
            int max = (1 << depth) - 1;
            samples = new int[SIZE * SIZE][];
            for (int y = 0; y < SIZE; y++) {
                for (int x = 0; x < SIZE; x++) {
                    int b = (y / 8) * 64 + x / 8;
                    int[] v = new int[channels];
                    for (int k = 0; k < channels; k++) {
                        v[k] = (int) ((b * 37L + k * 101L) % (max + 1));
                    }
                    if (trns != null && b % 5 == 0) {
                        // the transparent value
                        for (int k = 0; k < channels; k++) {
                            v[k] = ((trns[2 * k] & 0xff) << 8 | (trns[2 * k + 1] & 0xff)) & max;
                        }
                    }
                    samples[y * SIZE + x] = v;
                }
            }
        }

        private int[] palette(int index) {
            return new int[] {index * 7 % 256, index * 53 % 256, index * 101 % 256, index % 3 == 0 ? 64 : 255};
        }

        /** The sRGB pixel the file means at x, y. */
        int argb(int x, int y) {
            int[] v = samples[y * SIZE + x];
            int max = (1 << depth) - 1;
            int a = 255;
            int r;
            int g;
            int b;
            switch (colourType) {
                case 0, 4 -> {
                    r = g = b = Math.round(v[0] * 255f / max);
                    if (colourType == 4) {
                        a = Math.round(v[1] * 255f / max);
                    }
                }
                case 3 -> {
                    int[] p = palette(v[0]);
                    r = p[0];
                    g = p[1];
                    b = p[2];
                    a = p[3];
                }
                default -> {
                    r = Math.round(v[0] * 255f / max);
                    g = Math.round(v[1] * 255f / max);
                    b = Math.round(v[2] * 255f / max);
                    if (colourType == 6) {
                        a = Math.round(v[3] * 255f / max);
                    }
                }
            }
            if (trns != null && colourType != 3) {
                boolean transparent = true;
                for (int k = 0; k < v.length; k++) {
                    transparent &= v[k] == (((trns[2 * k] & 0xff) << 8 | (trns[2 * k + 1] & 0xff)) & max);
                }
                if (transparent) {
                    a = 0;
                }
            }
            return a << 24 | r << 16 | g << 8 | b;
        }

        /** The block's pixels averaged with their alpha, as an unpremultiplied pixel. */
        int mean(int x0, int y0, int block) {
            double a = 0;
            double[] c = new double[3];
            for (int y = y0; y < y0 + block; y++) {
                for (int x = x0; x < x0 + block; x++) {
                    int p = argb(x, y);
                    double alpha = (p >>> 24) / 255.0;
                    a += alpha;
                    for (int k = 0; k < 3; k++) {
                        c[k] += alpha * (p >>> (16 - 8 * k) & 0xff);
                    }
                }
            }
            int n = block * block;
            if (a == 0) {
                return 0;
            }
            int out = (int) Math.round(a / n * 255) << 24;
            for (int k = 0; k < 3; k++) {
                out |= (int) Math.round(c[k] / a) << (16 - 8 * k);
            }
            return out;
        }

        byte[] bytes() throws IOException {
            java.io.ByteArrayOutputStream raw = new java.io.ByteArrayOutputStream();
            for (int y = 0; y < SIZE; y++) {
                raw.write(0);
                long bits = 0;
                int count = 0;
                for (int x = 0; x < SIZE; x++) {
                    for (int v : samples[y * SIZE + x]) {
                        bits = bits << depth | v;
                        count += depth;
                        while (count >= 8) {
                            raw.write((int) (bits >>> (count - 8)) & 0xff);
                            count -= 8;
                        }
                    }
                }
                if (count > 0) {
                    raw.write((int) (bits << (8 - count)) & 0xff);
                }
            }
            java.io.ByteArrayOutputStream out = new java.io.ByteArrayOutputStream();
            out.write(ImageHeader.PNG_SIGNATURE);
            chunk(out, "IHDR", ByteBuffer.allocate(13).putInt(SIZE).putInt(SIZE).put((byte) depth)
                    .put((byte) colourType).put((byte) 0).put((byte) 0).put((byte) 0).array());
            if (colourType == 3) {
                int entries = 1 << depth;
                byte[] plte = new byte[3 * entries];
                byte[] alpha = new byte[entries];
                for (int i = 0; i < entries; i++) {
                    int[] p = palette(i);
                    plte[3 * i] = (byte) p[0];
                    plte[3 * i + 1] = (byte) p[1];
                    plte[3 * i + 2] = (byte) p[2];
                    alpha[i] = (byte) p[3];
                }
                chunk(out, "PLTE", plte);
                chunk(out, "tRNS", alpha);
            } else if (trns != null) {
                chunk(out, "tRNS", trns);
            }
            java.io.ByteArrayOutputStream z = new java.io.ByteArrayOutputStream();
            try (java.util.zip.DeflaterOutputStream d = new java.util.zip.DeflaterOutputStream(z)) {
                d.write(raw.toByteArray());
            }
            chunk(out, "IDAT", z.toByteArray());
            chunk(out, "IEND", new byte[0]);
            return out.toByteArray();
        }

        private static void chunk(java.io.ByteArrayOutputStream out, String type, byte[] data) {
            byte[] t = type.getBytes(StandardCharsets.US_ASCII);
            out.writeBytes(ByteBuffer.allocate(4).putInt(data.length).array());
            out.writeBytes(t);
            out.writeBytes(data);
            java.util.zip.CRC32 crc = new java.util.zip.CRC32();
            crc.update(t);
            crc.update(data);
            out.writeBytes(ByteBuffer.allocate(4).putInt((int) crc.getValue()).array());
        }
    }

    /** The icon file's entries: type, pixel size and the image. */
    record Read(String type, BufferedImage image) {}

    static List<Read> read(byte[] icns) throws IOException {
        ByteBuffer in = ByteBuffer.wrap(icns);
        Check.eq("icns", new String(icns, 0, 4, StandardCharsets.US_ASCII), "magic");
        Check.eq(icns.length, in.getInt(4), "total length");
        List<Read> entries = new ArrayList<>();
        for (int pos = 8; pos < icns.length; ) {
            String type = new String(icns, pos, 4, StandardCharsets.US_ASCII);
            int length = in.getInt(pos + 4);
            // In memory, as the tool reads images: the JVM's temporary directory may not exist.
            BufferedImage image = ImageIO.read(
                    new javax.imageio.stream.MemoryCacheImageInputStream(new ByteArrayInputStream(icns, pos + 8, length - 8)));
            Check.isTrue(image != null, type + " holds a PNG");
            entries.add(new Read(type, image));
            pos += length;
        }
        return entries;
    }

    static Path png(Path dir, String name, int width, int height, int argb) throws IOException {
        BufferedImage image = new BufferedImage(width, height, BufferedImage.TYPE_INT_ARGB);
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                image.setRGB(x, y, argb);
            }
        }
        return write(dir, name, image);
    }

    static Path write(Path dir, String name, BufferedImage image) throws IOException {
        Path file = dir.resolve(name);
        ImageIO.write(image, "png", file.toFile());
        return file;
    }

    private static void entries(Path dir) throws IOException {
        record Case(int size, List<String> types) {}
        List<String> all = Icns.ENTRIES.stream().map(Icns.Entry::type).toList();
        List<Case> cases = List.of(
                new Case(1024, all),
                new Case(2000, all),
                // No entry is enlarged: a smaller source has no 1024-pixel entry.
                new Case(512, all.stream().filter(t -> !t.equals("ic10")).toList()),
                new Case(600, all.stream().filter(t -> !t.equals("ic10")).toList()),
                // A small one, as most projects ship, is scaled up to the largest 1x entry.
                new Case(128, all.stream().filter(t -> !t.equals("ic10")).toList()),
                new Case(16, all.stream().filter(t -> !t.equals("ic10")).toList()));
        for (Case c : cases) {
            Check.run("PNG of " + c.size(), () -> {
                Path source = png(dir, "icon" + c.size() + ".png", c.size(), c.size(), 0xff3366cc);
                List<String> said = new java.util.ArrayList<>();
                byte[] icns = Icns.of("--icon", source, said::add);
                Check.eq(c.size() >= 512 ? List.of() : List.of("--icon " + source + ": the image is " + c.size() + "x"
                        + c.size() + " pixels, scaled up to 512x512 for the larger icon sizes; macOS shows one of"
                        + " 1024x1024 best"), said, c.size() + " said");
                List<Read> entries = read(icns);
                Check.eq(c.types(), entries.stream().map(Read::type).toList(), c.size() + " types");
                for (Read e : entries) {
                    int want = Icns.ENTRIES.stream().filter(x -> x.type().equals(e.type()))
                                       .findFirst().orElseThrow().size();
                    Check.eq(want + "x" + want, e.image().getWidth() + "x" + e.image().getHeight(),
                            c.size() + " " + e.type() + " size");
                    Check.eq(0xff3366cc, e.image().getRGB(want / 2, want / 2),
                            c.size() + " " + e.type() + " colour");
                }
                Check.isTrue(java.util.Arrays.equals(icns, Icns.of("--icon", source, n -> {})),
                        c.size() + " made twice, the same bytes");
                // What the tool wrote is an .icns file it takes as it is.
                Path again = dir.resolve("icon" + c.size() + ".icns");
                Files.write(again, icns);
                Check.isTrue(java.util.Arrays.equals(icns, Icns.of("--icon", again, n -> {})),
                        c.size() + " .icns copied");
            });
        }
    }

    /** Faults of a naive scaler: colours darkened at partial alpha, detail aliased, not averaged. */
    private static void scaling(Path dir) throws IOException {
        Check.run("transparent pixels do not darken their neighbours", () -> {
            BufferedImage half = new BufferedImage(1024, 1024, BufferedImage.TYPE_INT_ARGB);
            for (int y = 0; y < 1024; y++) {
                for (int x = 0; x < 1024; x++) {
                    half.setRGB(x, y, (x + y) % 2 == 0 ? 0x00000000 : 0xffff0000);
                }
            }
            for (Read e : read(Icns.of("--icon", write(dir, "translucent.png", half), n -> {}))) {
                if (e.image().getWidth() == 1024) {
                    continue;
                }
                int argb = e.image().getRGB(3, 3);
                Check.isTrue(Math.abs((argb >>> 24) - 128) <= 2 && (argb >> 16 & 0xff) >= 253
                                && (argb & 0xffff) == 0,
                        e.type() + " half-covered red, was " + Integer.toHexString(argb));
            }
        });
        Check.run("one-pixel checkerboard averages to grey", () -> {
            BufferedImage board = new BufferedImage(600, 600, BufferedImage.TYPE_INT_ARGB);
            for (int y = 0; y < 600; y++) {
                for (int x = 0; x < 600; x++) {
                    board.setRGB(x, y, (x + y) % 2 == 0 ? 0xff000000 : 0xffffffff);
                }
            }
            for (Read e : read(Icns.of("--icon", write(dir, "board.png", board), n -> {}))) {
                int size = e.image().getWidth();
                if (size * 2 > 600) {
                    continue; // less than halved: the detail stays, as it should
                }
                for (int[] at : new int[][] {{0, 0}, {size / 2, size / 3}, {size - 1, size - 1}}) {
                    int grey = e.image().getRGB(at[0], at[1]) & 0xff;
                    Check.isTrue(Math.abs(grey - 128) <= 16,
                            e.type() + " grey at " + at[0] + "," + at[1] + " was " + grey);
                }
            }
        });
    }

    private static byte[] pngBytes(Path dir) throws IOException {
        return Files.readAllBytes(png(dir, "entry.png", 512, 512, 0xff112233));
    }

    private static byte[] entry(String type, byte[] data) {
        return ByteBuffer.allocate(8 + data.length).put(type.getBytes(StandardCharsets.US_ASCII))
                .putInt(8 + data.length).put(data).array();
    }

    private static byte[] icns(byte[]... entries) {
        int length = 8;
        for (byte[] e : entries) {
            length += e.length;
        }
        ByteBuffer b = ByteBuffer.allocate(length).put("icns".getBytes(StandardCharsets.US_ASCII)).putInt(length);
        for (byte[] e : entries) {
            b.put(e);
        }
        return b.array();
    }

    private static void refused(Path dir) throws IOException {
        Files.writeString(dir.resolve("notes.txt"), "not an image\n");
        byte[] broken = {(byte) 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H'};
        Files.write(dir.resolve("broken.png"), broken);
        Files.write(dir.resolve("short.icns"), new byte[] {'i', 'c', 'n', 's', 0, 0, 0, 9});
        Files.write(dir.resolve("empty.icns"), new byte[] {'i', 'c', 'n', 's', 0, 0, 0, 8});
        Files.write(dir.resolve("entry.icns"),
                new byte[] {'i', 'c', 'n', 's', 0, 0, 0, 20, 'i', 'c', '0', '7', 0, 0, 0, 40, 1, 2, 3, 4});
        // Entries macOS would not read as images: only a table of contents, a type of no icon,
        // a PNG entry that holds text, a mask of the wrong size.
        Files.write(dir.resolve("toc.icns"), icns(entry("TOC ", new byte[8])));
        Files.write(dir.resolve("unknown.icns"), icns(entry("ic09", pngBytes(dir)), entry("zz99", new byte[4])));
        Files.write(dir.resolve("text.icns"), icns(entry("ic09", "not an image".getBytes(StandardCharsets.US_ASCII))));
        Files.write(dir.resolve("mask.icns"), icns(entry("s8mk", new byte[255])));
        byte[] huge = java.util.Arrays.copyOf(ImageHeader.PNG_SIGNATURE, 33);
        ByteBuffer.wrap(huge).putInt(8, 13).put(12, (byte) 'I').put(13, (byte) 'H').put(14, (byte) 'D')
                .put(15, (byte) 'R').putInt(16, 16000).putInt(20, 16000);
        Files.write(dir.resolve("huge.icns"), icns(entry("ic10", huge)));
        png(dir, "wide.png", 700, 600, 0xff000000);
        png(dir, "small.png", 8, 8, 0xff000000);
        png(dir, "almost.png", 15, 15, 0xff000000);
        Files.createDirectory(dir.resolve("folder.png"));
        Check.run("legacy entries beside a PNG pass", () -> {
            Path legacy = dir.resolve("legacy.icns");
            Files.write(legacy, icns(entry("TOC ", new byte[16]), entry("is32", new byte[700]),
                    entry("s8mk", new byte[256]), entry("ic09", pngBytes(dir))));
            Check.isTrue(java.util.Arrays.equals(Files.readAllBytes(legacy), Icns.of("--icon", legacy, n -> {})), "taken as it is");
        });
        record Case(String file, String why) {}
        List<Case> cases = List.of(
                new Case("missing.png", ": no such file"),
                new Case("folder.png", ": not a regular file"),
                new Case("notes.txt", ": not a PNG image or an .icns file"),
                new Case("broken.png", ": not a readable PNG image"),
                new Case("short.icns", ": not a valid .icns file (its length is wrong)"),
                new Case("empty.icns", ": not a valid .icns file (no images)"),
                new Case("entry.icns", ": not a valid .icns file (a broken entry at offset 8)"),
                new Case("toc.icns", ": not a valid .icns file (no images)"),
                new Case("unknown.icns", ": not a valid .icns file (an entry of unknown type 'zz99' at offset "
                        + (8 + 8 + pngBytes(dir).length) + ")"),
                new Case("text.icns", ": not a valid .icns file (the entry 'ic09' at offset 8 holds no image of its type)"),
                new Case("huge.icns", ": the entry 'ic10' at offset 8: the image is 16000x16000 pixels; at most 4096x4096 is taken"),
                new Case("mask.icns", ": not a valid .icns file (the entry 's8mk' at offset 8 holds no image of its type)"),
                new Case("wide.png", ": the image is 700x600 pixels; an icon must be square"),
                new Case("small.png", ": the image is 8x8 pixels; an icon needs at least 16x16 (1024x1024 is best)"),
                new Case("almost.png", ": the image is 15x15 pixels; an icon needs at least 16x16"));
        for (Case c : cases) {
            Path file = dir.resolve(c.file());
            Check.fails(BundleException.class, "--icon " + file + c.why(), c.file(),
                    () -> Icns.of("--icon", file, n -> {}));
        }
    }
}
