// Prints where its dependency's class was loaded from, its property and its arguments.
package hello;

import org.apache.commons.cli.Options;

public final class Main {
    private Main() {}

    public static void main(String[] args) {
        Options options = new Options().addOption("v", "verbose");
        System.out.println("dependency=" + options.getClass().getProtectionDomain().getCodeSource().getLocation());
        System.out.println("from=" + System.getProperty("hello.from"));
        for (String arg : args) {
            System.out.println("arg=" + arg);
        }
    }
}
