// An application that never exits by itself: a window where there is a display, else a sleep;
// with --hold, one that does not end when asked either (its shutdown hook never returns).
package vx.train;

import java.awt.GraphicsEnvironment;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.SwingUtilities;

public final class Forever {
    private Forever() {}

    public static void main(String[] args) throws Exception {
        if (args.length == 1 && args[0].equals("--hold")) {
            Runtime.getRuntime().addShutdownHook(new Thread(() -> {
                try {
                    Thread.sleep(Long.MAX_VALUE);
                } catch (InterruptedException e) {
                    // Ended.
                }
            }));
        }
        if (GraphicsEnvironment.isHeadless()) {
            System.out.println("forever=sleeping");
            System.out.flush();
            Thread.sleep(Long.MAX_VALUE);
        }
        SwingUtilities.invokeAndWait(() -> {
            JFrame frame = new JFrame("Forever");
            frame.add(new JLabel("running until closed"));
            frame.setDefaultCloseOperation(JFrame.EXIT_ON_CLOSE);
            frame.pack();
            frame.setVisible(true);
        });
        System.out.println("forever=window");
        System.out.flush();
    }
}
