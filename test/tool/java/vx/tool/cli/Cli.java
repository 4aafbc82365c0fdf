// A second entry point beside the tests' program, for the bundle tool tests: says which one started,
// and with what.
package vx.tool.cli;

public final class Cli {
    private Cli() {}

    public static void main(String[] args) {
        System.out.println("entry=cli");
        for (String arg : args) {
            System.out.println("arg=" + arg);
        }
        System.out.println("opt=" + System.getProperty("app.opt"));
        System.out.println("java.home=" + System.getProperty("java.home"));
    }
}
