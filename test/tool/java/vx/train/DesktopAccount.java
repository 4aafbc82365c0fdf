// A program that, as some desktop applications do, refuses to run unless the base directories
// of its account exist.
package vx.train;

import java.nio.file.Files;
import java.nio.file.Path;

public final class DesktopAccount {
    private DesktopAccount() {}

    public static void main(String[] args) {
        for (String name : new String[] {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
            String dir = System.getenv(name);
            if (dir == null || !Files.isDirectory(Path.of(dir))) {
                System.err.println("desktop-account: " + name + " is no directory: " + dir);
                System.exit(3);
            }
        }
        System.out.println("account=ready");
    }
}
