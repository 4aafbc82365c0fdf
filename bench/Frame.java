// A bare desktop window, the first-window benchmark's own program; with --icon FILE it writes
// the benchmark's icon instead, a PNG of 1024 pixels.
import java.awt.Color;
import java.awt.Graphics2D;
import java.awt.image.BufferedImage;
import java.io.File;
import javax.imageio.ImageIO;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.SwingUtilities;

public final class Frame {
    public static void main(String[] args) throws Exception {
        if (args.length == 2 && args[0].equals("--icon")) {
            BufferedImage icon = new BufferedImage(1024, 1024, BufferedImage.TYPE_INT_ARGB);
            Graphics2D g = icon.createGraphics();
            g.setColor(new Color(0x2a, 0x6f, 0xc9));
            g.fillRoundRect(100, 100, 824, 824, 180, 180);
            g.dispose();
            ImageIO.write(icon, "png", new File(args[1]));
            return;
        }
        SwingUtilities.invokeLater(() -> {
            JFrame f = new JFrame("Frame");
            f.setDefaultCloseOperation(JFrame.EXIT_ON_CLOSE);
            f.add(new JLabel("Hello from a bundle"));
            f.setSize(320, 200);
            f.setVisible(true);
        });
    }
}
