// The library half of the tests' program: found only through the class or module path.
package vx.lib;

public final class Greeting {
    private Greeting() {}

    public static String text() {
        return "hello from lib";
    }
}
