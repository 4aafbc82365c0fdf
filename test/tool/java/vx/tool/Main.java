// The bundle tool tests' program: prints what it was started with; exits, sleeps, writes a file
// in its working directory or waits until a file exists when asked to.
package vx.tool;

import vx.tool.lib.Greeting;

public final class Main {
    private Main() {}

    public static void main(String[] args) throws Exception {
        // Its own standard error output, so that a test can tell it from the runtime's.
        System.err.println("tool-app: running");
        for (String arg : args) {
            System.out.println("arg=" + arg);
        }
        System.out.println("opt=" + System.getProperty("tool.opt"));
        System.out.println("greeting=" + Greeting.text());
        System.out.println("module=" + Main.class.getModule().getName());
        System.out.println("java.home=" + System.getProperty("java.home"));
        System.out.flush();
        if (args.length == 2 && args[0].equals("--exit")) {
            System.exit(Integer.parseInt(args[1]));
        }
        if (args.length == 2 && args[0].equals("--write")) {
            java.nio.file.Files.writeString(java.nio.file.Path.of(args[1]), "written by tool-app\n");
        }
        if (args.length == 2 && args[0].equals("--await")) {
            while (!java.nio.file.Files.exists(java.nio.file.Path.of(args[1]))) {
                Thread.sleep(20);
            }
        }
        if (args.length == 2 && args[0].equals("--sleep")) {
            Thread.sleep(Long.parseLong(args[1]) * 1000);
        }
    }
}
