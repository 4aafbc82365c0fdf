// A desktop application's start: a window with a label and a list, shown, then the program exits;
// the bundle benchmark's row of a trained desktop application (run on a display, Xvfb on Linux).
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.JList;
import javax.swing.JScrollPane;
import javax.swing.SwingUtilities;

public final class Window {
    public static void main(String[] args) throws Exception {
        SwingUtilities.invokeAndWait(() -> {
            JFrame frame = new JFrame("Window");
            frame.add(new JLabel("started"), java.awt.BorderLayout.NORTH);
            frame.add(new JScrollPane(new JList<>(new String[] {"one", "two", "three"})));
            frame.pack();
            frame.setVisible(true);
            frame.dispose();
        });
        System.exit(0);
    }
}
