// A command-line program that opens no window but uses java.beans, as many libraries do: its
// runtime gets java.desktop. With --screen it asks the display for its size.
package vx.train;

import java.beans.PropertyChangeSupport;

public final class BeanCounter {
    private BeanCounter() {}

    public static void main(String[] args) {
        PropertyChangeSupport changes = new PropertyChangeSupport(new Object());
        changes.addPropertyChangeListener(e -> System.out.println("changed=" + e.getPropertyName()));
        changes.firePropertyChange("count", 0, 1);
        if (args.length == 1 && args[0].equals("--screen")) {
            System.out.println("screen=" + java.awt.Toolkit.getDefaultToolkit().getScreenSize().width);
        }
    }
}
