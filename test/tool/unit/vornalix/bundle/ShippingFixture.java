// What the end-to-end tests of shipped bundles need from Java: a PNG to make an icon of, an
// .icns file read back through ImageIO, and a bundle zipped again by the tool's own writer.
package vornalix.bundle;

import java.awt.image.BufferedImage;
import java.io.ByteArrayInputStream;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import javax.imageio.ImageIO;

final class ShippingFixture {
    private ShippingFixture() {}

    /**
     * {@code png FILE WIDTH HEIGHT}: writes a gradient image; {@code icns FILE}: prints one line
     * "TYPE WIDTHxHEIGHT" per entry, each decoded by ImageIO, after checking the header;
     * {@code zip BUNDLE FILE}: writes the bundle's zip.
     */
    public static void main(String[] args) throws Exception {
        System.setProperty("java.awt.headless", "true");
        switch (args[0]) {
            case "png" -> {
                int w = Integer.parseInt(args[2]);
                int h = Integer.parseInt(args[3]);
                BufferedImage image = new BufferedImage(w, h, BufferedImage.TYPE_INT_ARGB);
                for (int y = 0; y < h; y++) {
                    for (int x = 0; x < w; x++) {
                        image.setRGB(x, y, 0xff000000 | (x * 255 / w) << 16 | (y * 255 / h) << 8 | 0x80);
                    }
                }
                ImageIO.write(image, "png", Path.of(args[1]).toFile());
            }
            case "icns" -> {
                byte[] icns = Files.readAllBytes(Path.of(args[1]));
                ByteBuffer in = ByteBuffer.wrap(icns);
                if (!new String(icns, 0, 4, StandardCharsets.US_ASCII).equals("icns") || in.getInt(4) != icns.length) {
                    throw new IllegalStateException("not an .icns header");
                }
                for (int pos = 8; pos < icns.length; ) {
                    int length = in.getInt(pos + 4);
                    BufferedImage image = ImageIO.read(new ByteArrayInputStream(icns, pos + 8, length - 8));
                    System.out.println(new String(icns, pos, 4, StandardCharsets.US_ASCII) + " "
                            + (image == null ? "no image" : image.getWidth() + "x" + image.getHeight()));
                    pos += length;
                }
            }
            case "zip" -> BundleZip.write(Path.of(args[1]), Path.of(args[2]));
            default -> throw new IllegalArgumentException(args[0]);
        }
    }
}
