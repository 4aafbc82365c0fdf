// An application that writes wherever it may and leaves processes behind: preferences, a dot
// file in its home, temporary files, a file beside its jar, and children that outlive it (one
// direct, one in a session of its own, one orphaned). The argument marks all of them; with
// --forever it then waits to be ended.
package vx.train;

import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.prefs.Preferences;

public final class Untidy {
    private Untidy() {}

    public static void main(String[] args) throws Exception {
        String mark = args[0];
        Preferences prefs = Preferences.userRoot().node("vx-untidy");
        prefs.put("mark", mark);
        prefs.flush();
        Files.writeString(Path.of(System.getProperty("user.home"), ".vx-untidy-" + mark), mark);
        String home = System.getenv("HOME");
        if (home != null) {
            Files.writeString(Path.of(home, ".vx-untidy-env-" + mark), mark);
        }
        File.createTempFile("vx-untidy-" + mark, ".tmp");
        String tmp = System.getenv("TMPDIR");
        Files.writeString(Path.of(tmp != null ? tmp : "/tmp", "vx-untidy-env-" + mark), mark);
        Path jar = Path.of(Untidy.class.getProtectionDomain().getCodeSource().getLocation().toURI());
        Files.writeString(jar.resolveSibling("settings.json"), "{\"mark\": \"" + mark + "\"}\n");

        // The mark is the sleeps' duration: "sleep <mark>" names them in a process list.
        new ProcessBuilder("sleep", mark).redirectOutput(ProcessBuilder.Redirect.DISCARD).start();
        new ProcessBuilder("setsid", "sleep", mark).redirectOutput(ProcessBuilder.Redirect.DISCARD).start();
        // Its parent exits at once; it keeps the application's output open.
        new ProcessBuilder(List.of("/bin/sh", "-c", "sleep \"$0\" &", mark)).inheritIO().start().waitFor();
        System.out.println("untidy=done");
        System.out.flush();
        if (args.length > 1 && args[1].equals("--forever")) {
            Thread.sleep(Long.MAX_VALUE);
        }
    }
}
