// The library half of the bundle tool tests' program, in a jar of its own on the class path.
package vx.tool.lib;

public final class Greeting {
    private Greeting() {}

    public static String text() {
        return "hello from lib";
    }
}
