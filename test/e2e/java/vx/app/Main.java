// The end-to-end program: prints what it was started with, then exits or throws when asked to.
package vx.app;

import vx.lib.Greeting;

public final class Main {
    private Main() {}

    public static void main(String[] args) {
        for (String arg : args) {
            System.out.println("arg=" + arg);
        }
        System.out.println("app-path=" + System.getProperty("vornalix.app-path"));
        System.out.println("foo=" + System.getProperty("foo"));
        System.out.println("env=" + System.getenv("VX_E2E_INHERITED"));
        System.out.println("greeting=" + Greeting.text());
        System.out.println("module=" + Main.class.getModule().getName());
        System.out.println("java.home=" + System.getProperty("java.home"));
        System.out.flush();
        if (args.length == 2 && args[0].equals("--exit")) {
            System.exit(Integer.parseInt(args[1]));
        }
        if (args.length == 1 && args[0].equals("--throw")) {
            throw new IllegalStateException("thrown on request");
        }
    }
}
