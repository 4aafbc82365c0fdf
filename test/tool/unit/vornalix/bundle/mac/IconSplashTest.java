// Checks of the splash screen made from the icon: a name the machine's fonts cannot draw is
// left out, as on a machine without fonts, and a long name is cut between code points.
package vornalix.bundle.mac;

import java.awt.Font;
import java.awt.image.BufferedImage;
import java.io.ByteArrayOutputStream;
import java.nio.ByteBuffer;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import javax.imageio.ImageIO;
import vornalix.bundle.testing.Check;

final class IconSplashTest {
    private IconSplashTest() {}

    public static void main(String[] args) throws Exception {
        System.setProperty("java.awt.headless", "true");
        byte[] icns = icns();
        // A blank drawn as the name: the icon alone.
        Map<String, byte[]> alone = IconSplash.make("--splash-from-icon", " ", icns);
        Font font = new Font(Font.SANS_SERIF, Font.PLAIN, 22);
        // An unassigned code point, a private-use one, a script the machine may lack.
        for (String name : List.of("App\u0378", "App\udbff\udffd", "\u4e16\u754c", "Caf\u00e9")) {
            boolean drawable = font.canDisplayUpTo(name) == -1;
            Map<String, byte[]> made = IconSplash.make("--splash-from-icon", name, icns);
            byte[] blank = alone.values().iterator().next();
            Check.eq(!drawable, Arrays.equals(blank, made.values().iterator().next()),
                    name + ": drawn only when the fonts have every glyph (" + drawable + ")");
        }

        // Cut by a width of 10 per UTF-16 unit, so that a surrogate pair counts twice.
        String astral = "\ud835\udc9c".repeat(30);
        record Case(String name, int room, String shown) {}
        for (Case c : List.of(
                new Case("Short", 100, "Short"),
                new Case("A longer name", 100, "A longer\u2026"),
                new Case("A longer name", 109, "A longer\u2026"),
                new Case(astral, 100, "\ud835\udc9c".repeat(4) + "\u2026"),
                new Case(astral, 110, "\ud835\udc9c".repeat(5) + "\u2026"),
                new Case("\ud835\udc9cx", 10, "\ud835\udc9c\u2026"))) {
            String shown = IconSplash.fitted(c.name(), "\u2026", s -> 10 * s.length(), c.room());
            Check.eq(c.shown(), shown, c.name() + " in " + c.room());
        }
        Check.done();
    }

    /** An .icns of one 256-pixel PNG entry. */
    private static byte[] icns() throws Exception {
        BufferedImage image = new BufferedImage(256, 256, BufferedImage.TYPE_INT_ARGB);
        for (int y = 0; y < 256; y++) {
            for (int x = 0; x < 256; x++) {
                image.setRGB(x, y, 0xff000000 | x << 16 | y << 8);
            }
        }
        ByteArrayOutputStream png = new ByteArrayOutputStream();
        ImageIO.write(image, "png", png);
        byte[] data = png.toByteArray();
        ByteBuffer b = ByteBuffer.allocate(16 + data.length);
        b.put("icns".getBytes("US-ASCII")).putInt(16 + data.length);
        b.put("ic08".getBytes("US-ASCII")).putInt(8 + data.length).put(data);
        return b.array();
    }
}
