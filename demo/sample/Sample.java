// The demo's Java application: shows what the launcher handed it.
package sample;

public final class Sample {
    private Sample() {}

    public static void main(String[] args) {
        System.out.println("Hello from a Java application started by its bundle's launcher.");
        System.out.println("  launcher:  " + System.getProperty("vornalix.app-path"));
        System.out.println("  bundle:    " + System.getProperty("sample.bundle"));
        System.out.println("  runtime:   " + System.getProperty("java.home") + " (Java "
                + System.getProperty("java.version") + ")");
        for (int i = 0; i < args.length; ++i) {
            System.out.println("  argument " + i + ": " + args[i]);
        }
    }
}
