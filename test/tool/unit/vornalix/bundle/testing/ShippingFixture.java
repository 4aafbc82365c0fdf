// What the end-to-end tests of shipped bundles need from Java: a PNG to make an icon of, an
// .icns file read back through ImageIO, and a bundle zipped or imaged again by the tool's own
// writers.
package vornalix.bundle.testing;

import java.awt.image.BufferedImage;
import java.io.BufferedOutputStream;
import java.io.ByteArrayInputStream;
import java.io.OutputStream;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import javax.imageio.ImageIO;
import vornalix.bundle.dmg.DiskImage;
import vornalix.bundle.zip.BundleZip;

final class ShippingFixture {
    private ShippingFixture() {}

    /**
     * {@code png FILE WIDTH HEIGHT...}: writes a gradient image of each triple; {@code icns FILE}:
     * prints one line "TYPE WIDTHxHEIGHT" per entry, each decoded by ImageIO, after checking the
     * header; {@code zip BUNDLE FILE}: writes the bundle's zip; {@code dmg BUNDLE FILE VOLUME} its
     * disk image, {@code iso BUNDLE FILE VOLUME} the file system inside that image; {@code macos
     * RUNTIME LAUNCHER}: writes a macOS arm64 runtime of a few Mach-O files (one reached through
     * a link too) and a universal launcher, none of which runs anywhere.
     */
    public static void main(String[] args) throws Exception {
        System.setProperty("java.awt.headless", "true");
        switch (args[0]) {
            case "png" -> {
                for (int i = 1; i + 2 < args.length; i += 3) {
                    int w = Integer.parseInt(args[i + 1]);
                    int h = Integer.parseInt(args[i + 2]);
                    BufferedImage image = new BufferedImage(w, h, BufferedImage.TYPE_INT_ARGB);
                    for (int y = 0; y < h; y++) {
                        for (int x = 0; x < w; x++) {
                            image.setRGB(x, y, 0xff000000 | (x * 255 / w) << 16 | (y * 255 / h) << 8 | 0x80);
                        }
                    }
                    ImageIO.write(image, "png", Path.of(args[i]).toFile());
                }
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
            case "dmg" -> DiskImage.write(Path.of(args[1]), Path.of(args[2]), args[3]);
            case "iso" -> {
                try (OutputStream out = new BufferedOutputStream(Files.newOutputStream(Path.of(args[2])))) {
                    DiskImage.volume(Path.of(args[1]), args[3]).write(out);
                }
            }
            case "macos" -> {
                byte[] build = Binaries.buildVersion(1, "11.0");
                Path home = Binaries.runtime(Path.of(args[1]), "25.0.1", Binaries.dylib(Binaries.ARM64, build));
                Binaries.write(home.resolve("lib/server/libjvm.dylib"), Binaries.dylib(Binaries.ARM64, build));
                Files.createSymbolicLink(home.resolve("lib/libjvm.dylib"), Path.of("server/libjvm.dylib"));
                Binaries.write(home.resolve("bin/java"), Binaries.machO(Binaries.ARM64, build));
                Files.setPosixFilePermissions(home.resolve("bin/java"), PosixFilePermissions.fromString("rwxr-xr-x"));
                Path launcher = Binaries.write(Path.of(args[2]), Binaries.universal(false,
                        Binaries.machO(Binaries.X86_64, build), 14, Binaries.machO(Binaries.ARM64, build), 14));
                Files.setPosixFilePermissions(launcher, PosixFilePermissions.fromString("rwxr-xr-x"));
            }
            default -> throw new IllegalArgumentException(args[0]);
        }
    }
}
