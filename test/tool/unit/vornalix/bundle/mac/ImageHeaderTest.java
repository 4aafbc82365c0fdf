// Unit checks of image headers: the size each format states, read without decoding, and what is
// refused as no image of its format.
package vornalix.bundle.mac;

import java.io.ByteArrayOutputStream;
import java.util.List;
import javax.imageio.ImageIO;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.testing.Check;

final class ImageHeaderTest {
    private ImageHeaderTest() {}

    public static void main(String[] args) throws Exception {
        // Files the JDK's own writers make, read back by their headers.
        for (String format : List.of("png", "gif", "jpeg")) {
            Check.run(format, () -> {
                java.awt.image.BufferedImage image = new java.awt.image.BufferedImage(300, 200,
                        java.awt.image.BufferedImage.TYPE_INT_RGB);
                ByteArrayOutputStream out = new ByteArrayOutputStream();
                Check.isTrue(ImageIO.write(image, format, out), format + " written");
                ImageHeader h = ImageHeader.of(format, out.toByteArray());
                Check.eq(format.toUpperCase(java.util.Locale.ROOT), h.format(), format + " format");
                Check.eq("300x200", h.width() + "x" + h.height(), format + " size");
            });
        }
        byte[] png = ImageHeader.PNG_SIGNATURE;
        record Case(String what, byte[] head, String why) {}
        List<Case> cases = List.of(
                new Case("text", "not an image".getBytes(java.nio.charset.StandardCharsets.US_ASCII),
                        "text: not a PNG, GIF or JPEG image"),
                new Case("PNG without IHDR", java.util.Arrays.copyOf(png, 20), "not a readable PNG image (no IHDR chunk first)"),
                new Case("PNG of width 0", concat(png, new byte[] {0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 0, 0, 0, 0, 1}),
                        "not a readable PNG image (its size is 0x1)"),
                new Case("PNG of 2^31 pixels", concat(png, new byte[] {0, 0, 0, 13, 'I', 'H', 'D', 'R', (byte) 0x80, 0, 0, 0, 0, 0, 0, 1}),
                        "not a readable PNG image (its size is 2147483648x1)"),
                new Case("short GIF", new byte[] {'G', 'I', 'F', '8', '9', 'a', 1}, "not a readable GIF image (too short)"),
                new Case("JPEG without a frame", new byte[] {(byte) 0xff, (byte) 0xd8, (byte) 0xff, (byte) 0xe0, 0, 4, 0, 0,
                        (byte) 0xff, (byte) 0xd9}, "not a readable JPEG image (no frame header)"));
        for (Case c : cases) {
            Check.fails(BundleException.class, c.why(), c.what(), () -> ImageHeader.of(c.what(), c.head()));
        }
        Check.fails(BundleException.class, "big: the image is 5000x10 pixels; at most 4096x4096 is taken", "too wide",
                () -> new ImageHeader("PNG", 5000, 10).atMost("big", 4096));
        Check.done();
    }

    private static byte[] concat(byte[] a, byte[] b) {
        byte[] all = java.util.Arrays.copyOf(a, a.length + b.length);
        System.arraycopy(b, 0, all, a.length, b.length);
        return all;
    }
}
