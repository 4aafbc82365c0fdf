// The tests' program: prints what it was started with; exits, throws, sleeps, writes a file in its
// working directory or waits until a file exists when asked to.
package vx.app;

import java.nio.file.Files;
import java.nio.file.Path;
import vx.lib.Greeting;

public final class Main {
    private Main() {}

    public static void main(String[] args) throws Exception {
        // Its own standard error output, so that a test can tell it from the runtime's.
        System.err.println("test-app: running");
        for (String arg : args) {
            System.out.println("arg=" + arg);
        }
        System.out.println("app-path=" + System.getProperty("vornalix.app-path"));
        System.out.println("opt=" + System.getProperty("app.opt"));
        System.out.println("env=" + System.getenv("VX_TEST_INHERITED"));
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
        if (args.length == 2 && args[0].equals("--write")) {
            Files.writeString(Path.of(args[1]), "written by test-app\n");
        }
        if (args.length == 2 && args[0].equals("--await")) {
            while (!Files.exists(Path.of(args[1]))) {
                Thread.sleep(20);
            }
        }
        if (args.length == 2 && args[0].equals("--sleep")) {
            Thread.sleep(Long.parseLong(args[1]) * 1000);
        }
    }
}
