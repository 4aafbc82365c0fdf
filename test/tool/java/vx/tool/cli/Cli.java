// A second entry point of the bundle tool tests' program: says which one started, and with what.
package vx.tool.cli;

public final class Cli {
    private Cli() {}

    public static void main(String[] args) {
        System.out.println("entry=cli");
        for (String arg : args) {
            System.out.println("arg=" + arg);
        }
        System.out.println("opt=" + System.getProperty("tool.opt"));
        System.out.println("java.home=" + System.getProperty("java.home"));
    }
}
