// A bare desktop window: the first-window benchmark's own program.
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.SwingUtilities;

public final class Frame {
    public static void main(String[] args) {
        SwingUtilities.invokeLater(() -> {
            JFrame f = new JFrame("Frame");
            f.setDefaultCloseOperation(JFrame.EXIT_ON_CLOSE);
            f.add(new JLabel("Hello from a bundle"));
            f.setSize(320, 200);
            f.setVisible(true);
        });
    }
}
