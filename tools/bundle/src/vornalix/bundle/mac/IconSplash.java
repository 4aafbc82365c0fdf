// A splash screen made from the application's icon, so a desktop app shows a window at once.
package vornalix.bundle.mac;

import java.awt.Color;
import java.awt.Font;
import java.awt.FontMetrics;
import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.image.BufferedImage;
import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.Iterator;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.function.ToIntFunction;
import javax.imageio.ImageIO;
import javax.imageio.ImageWriter;
import javax.imageio.stream.ImageOutputStream;
import javax.imageio.stream.MemoryCacheImageInputStream;
import javax.imageio.stream.MemoryCacheImageOutputStream;
import vornalix.bundle.base.BundleException;

/**
 * The icon's largest PNG image centred on a plain background with the application's name
 * beneath, as two PNG files: the image at 1x and at 2x, which Java's splash screen takes on a
 * Retina display (the {@code @2x} name beside the configured one). Java closes the splash when
 * the application's first window opens.
 */
public final class IconSplash {
    /** The splash's size in points: a window macOS shows like an About box. */
    static final int WIDTH = 480;
    static final int HEIGHT = 320;
    private static final int ICON = 160;
    private static final Color BACKGROUND = new Color(0xf5, 0xf5, 0xf5);
    private static final Color TEXT = new Color(0x33, 0x33, 0x33);
    private static final char ELLIPSIS = '\u2026';
    /** PNG entries of an .icns file, the largest first. */
    private static final List<String> PNG_ENTRIES = List.of("ic10", "ic14", "ic09", "ic13", "ic08", "ic07");

    private IconSplash() {}

    /** The configured splash file's name for an application. */
    public static String fileName(String appName) {
        return appName + "-splash.png";
    }

    /**
     * The splash files by name (1x, then 2x), from the .icns bytes the bundle ships; {@code option}
     * asked for them.
     */
    public static Map<String, byte[]> make(String option, String appName, byte[] icns) {
        BufferedImage icon = largestPng(option, icns);
        Map<String, byte[]> files = new LinkedHashMap<>();
        String name = fileName(appName);
        files.put(name, png(option, draw(icon, appName, 1)));
        files.put(name.substring(0, name.length() - 4) + "@2x.png", png(option, draw(icon, appName, 2)));
        return files;
    }

    private static BufferedImage largestPng(String option, byte[] icns) {
        ByteBuffer in = ByteBuffer.wrap(icns);
        Map<String, byte[]> entries = new LinkedHashMap<>();
        for (int pos = 8; pos + 8 <= icns.length;) {
            int length = in.getInt(pos + 4);
            if (length < 8 || length > icns.length - pos) {
                break;
            }
            String type = new String(icns, pos, 4, StandardCharsets.ISO_8859_1);
            byte[] data = Arrays.copyOfRange(icns, pos + 8, pos + length);
            entries.putIfAbsent(type, data);
            pos += length;
        }
        for (String type : PNG_ENTRIES) {
            byte[] data = entries.get(type);
            if (data != null && ImageHeader.isPng(data)) {
                try {
                    BufferedImage image = ImageIO.read(new MemoryCacheImageInputStream(new ByteArrayInputStream(data)));
                    if (image != null) {
                        return image;
                    }
                } catch (IOException | RuntimeException e) {
                    // Another entry may serve.
                }
            }
        }
        throw new BundleException(option + ": the icon holds no PNG image of 128 pixels or more to show");
    }

    private static BufferedImage draw(BufferedImage icon, String appName, int scale) {
        int w = WIDTH * scale;
        int h = HEIGHT * scale;
        int size = ICON * scale;
        BufferedImage image = new BufferedImage(w, h, BufferedImage.TYPE_INT_RGB);
        Graphics2D g = image.createGraphics();
        try {
            g.setRenderingHint(RenderingHints.KEY_INTERPOLATION, RenderingHints.VALUE_INTERPOLATION_BICUBIC);
            g.setRenderingHint(RenderingHints.KEY_RENDERING, RenderingHints.VALUE_RENDER_QUALITY);
            g.setRenderingHint(RenderingHints.KEY_TEXT_ANTIALIASING, RenderingHints.VALUE_TEXT_ANTIALIAS_ON);
            g.setColor(BACKGROUND);
            g.fillRect(0, 0, w, h);
            int top = (h - size) / 2 - 24 * scale;
            g.drawImage(icon, (w - size) / 2, top, size, size, null);
            drawName(g, appName, w, top + size + 40 * scale, scale);
        } finally {
            g.dispose();
        }
        return image;
    }

    /**
     * The name beneath the icon; where the system has no font to draw it, or no glyph for one of
     * its characters (which would be drawn as a box), the icon alone.
     */
    private static void drawName(Graphics2D g, String appName, int width, int baseline, int scale) {
        try {
            Font font = new Font(Font.SANS_SERIF, Font.PLAIN, 22 * scale);
            if (font.canDisplayUpTo(appName) != -1) {
                return;
            }
            g.setColor(TEXT);
            g.setFont(font);
            FontMetrics m = g.getFontMetrics();
            String shown = fitted(appName, font.canDisplay(ELLIPSIS) ? String.valueOf(ELLIPSIS) : "...",
                    m::stringWidth, width - 32 * scale);
            g.drawString(shown, (width - m.stringWidth(shown)) / 2, baseline);
        } catch (RuntimeException | InternalError | LinkageError e) {
            // A machine without fonts still gets the icon.
        }
    }

    /**
     * {@code name} as it fits in {@code room} by {@code width}: whole, or its first code points
     * (never half of a surrogate pair) and {@code ellipsis}.
     */
    static String fitted(String name, String ellipsis, ToIntFunction<String> width, int room) {
        if (width.applyAsInt(name) <= room) {
            return name;
        }
        for (int n = name.codePointCount(0, name.length()) - 1; n > 1; n--) {
            String shown = name.substring(0, name.offsetByCodePoints(0, n)).stripTrailing() + ellipsis;
            if (width.applyAsInt(shown) <= room) {
                return shown;
            }
        }
        return name.substring(0, name.offsetByCodePoints(0, 1)) + ellipsis;
    }

    private static byte[] png(String option, BufferedImage image) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        Iterator<ImageWriter> writers = ImageIO.getImageWritersByFormatName("png");
        if (!writers.hasNext()) {
            throw new BundleException(option + ": no PNG writer in this Java runtime");
        }
        ImageWriter writer = writers.next();
        // In memory: no cache file in a temporary directory that may be read-only.
        try (ImageOutputStream stream = new MemoryCacheImageOutputStream(out)) {
            writer.setOutput(stream);
            writer.write(image);
        } catch (IOException e) {
            throw new BundleException(option + ": cannot write the splash image: " + e.getMessage());
        } finally {
            writer.dispose();
        }
        return out.toByteArray();
    }
}
