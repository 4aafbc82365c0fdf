// Unit checks of the .icns maker: the entries read back as PNGs of their sizes, the scaling
// keeps colours and averages detail, .icns files pass through, and every refusal.
package vornalix.bundle;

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

final class IcnsTest {
    public static void main(String[] args) throws IOException {
        try (TempDir tmp = new TempDir()) {
            Path dir = tmp.path;
            entries(dir);
            scaling(dir);
            refused(dir);
        }
        Check.done();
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
            BufferedImage image = ImageIO.read(new ByteArrayInputStream(icns, pos + 8, length - 8));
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
                new Case(600, all.stream().filter(t -> !t.equals("ic10")).toList()));
        for (Case c : cases) {
            Check.run("PNG of " + c.size(), () -> {
                Path source = png(dir, "icon" + c.size() + ".png", c.size(), c.size(), 0xff3366cc);
                byte[] icns = Icns.of("--icon", source);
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
                Check.isTrue(java.util.Arrays.equals(icns, Icns.of("--icon", source)),
                        c.size() + " made twice, the same bytes");
                // What the tool wrote is an .icns file it takes as it is.
                Path again = dir.resolve("icon" + c.size() + ".icns");
                Files.write(again, icns);
                Check.isTrue(java.util.Arrays.equals(icns, Icns.of("--icon", again)),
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
            for (Read e : read(Icns.of("--icon", write(dir, "translucent.png", half)))) {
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
            for (Read e : read(Icns.of("--icon", write(dir, "board.png", board)))) {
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

    private static void refused(Path dir) throws IOException {
        Files.writeString(dir.resolve("notes.txt"), "not an image\n");
        byte[] broken = {(byte) 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H'};
        Files.write(dir.resolve("broken.png"), broken);
        Files.write(dir.resolve("short.icns"), new byte[] {'i', 'c', 'n', 's', 0, 0, 0, 9});
        Files.write(dir.resolve("empty.icns"), new byte[] {'i', 'c', 'n', 's', 0, 0, 0, 8});
        Files.write(dir.resolve("entry.icns"),
                new byte[] {'i', 'c', 'n', 's', 0, 0, 0, 20, 'i', 'c', '0', '7', 0, 0, 0, 40, 1, 2, 3, 4});
        png(dir, "wide.png", 700, 600, 0xff000000);
        png(dir, "small.png", 256, 256, 0xff000000);
        png(dir, "almost.png", 511, 511, 0xff000000);
        Files.createDirectory(dir.resolve("folder.png"));
        record Case(String file, String why) {}
        List<Case> cases = List.of(
                new Case("missing.png", ": no such file"),
                new Case("folder.png", ": not a regular file"),
                new Case("notes.txt", ": not a PNG image or an .icns file"),
                new Case("broken.png", ": not a readable PNG image"),
                new Case("short.icns", ": not a valid .icns file (its length is wrong)"),
                new Case("empty.icns", ": not a valid .icns file (no images)"),
                new Case("entry.icns", ": not a valid .icns file (a broken entry at offset 8)"),
                new Case("wide.png", ": the image is 700x600 pixels; an icon must be square"),
                new Case("small.png", ": the image is 256x256 pixels; an icon needs at least 512x512"),
                new Case("almost.png", ": the image is 511x511 pixels; an icon needs at least 512x512"));
        for (Case c : cases) {
            Path file = dir.resolve(c.file());
            Check.fails(BundleException.class, "--icon " + file + c.why(), c.file(),
                    () -> Icns.of("--icon", file));
        }
    }
}
