// Logs: watching a log that is still being written for a line (the JVM's own among them); a log
// that cannot be read.
package vornalix.bundle.process;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.function.BooleanSupplier;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.TempDir;
import vornalix.bundle.train.Training;

final class LogsTest {
    private LogsTest() {}

    public static void main(String[] args) throws Exception {
        try (TempDir tmp = new TempDir()) {
            Path log = tmp.resolve("jvm.log");
            BooleanSupplier started = Logs.holds(log, " sun.launcher.LauncherHelper ");
            Check.isTrue(!started.getAsBoolean(), "a log not written yet");
            Files.writeString(log, "[0.01s][info][class,load] java.lang.Object\n[0.02s] sun.laun");
            Check.isTrue(!started.getAsBoolean(), "half the line");
            Files.writeString(log, "cher.LauncherHelper source: jrt:/java.base\n", StandardOpenOption.APPEND);
            Check.isTrue(started.getAsBoolean(), "the line, written across two reads");
            Check.isTrue(started.getAsBoolean(), "found stays found");

            // The JVM being up, as it logs it before and after a wider tag or level was written.
            for (String up : java.util.List.of("[0.117s][info][startuptime] Create VM, 0.1144922 secs\n",
                    "[0.117s][info ][startuptime   ] Create VM, 0.1144922 secs\n")) {
                Path upLog = tmp.resolve("up.log");
                Files.writeString(upLog, "[0.012s][error][aot,codecache] Unable to map shared spaces\n" + up);
                Check.isTrue(Logs.holds(upLog, Training.UP).getAsBoolean(), "the JVM is up: " + up.strip());
            }
            Check.isTrue(!Logs.holds(log, Training.UP).getAsBoolean(), "a log without the JVM's up line");

            // The first exception a failed run printed: a Java one's headline, else the line of a
            // language runtime's report that names one; none in a run that merely exited.
            record Printed(String output, String exception) {}
            for (Printed p : java.util.List.of(
                    new Printed("test-app: running\nException in thread \"main\" java.lang.IllegalStateException: "
                            + "thrown on request\n\tat vx.app.Main.main(Main.java:30)\nCaused by: java.io.IOException: x\n",
                            "java.lang.IllegalStateException: thrown on request"),
                    new Printed("starting\njava.lang.OutOfMemoryError\n", "java.lang.OutOfMemoryError"),
                    new Printed("Execution error (FileNotFoundException) at java.io.FileInputStream/open0"
                            + " (FileInputStream.java:-2).\n/no/such/file (No such file or directory)\n\nFull report at:\n"
                            + "/tmp/clojure-1.edn\n",
                            "Execution error (FileNotFoundException) at java.io.FileInputStream/open0 (FileInputStream.java:-2)."),
                    new Printed("test-app: running\nError occurred during initialization of VM\n", null),
                    new Printed("", null))) {
                Path printed = tmp.resolve("printed.log");
                Files.writeString(printed, p.output());
                Check.eq(p.exception(), Logs.exception(printed), "the exception of: " + p.output());
            }

            BooleanSupplier other = Logs.holds(log, "[error]");
            Files.writeString(log, "x".repeat(3 << 20) + "[error]\n", StandardOpenOption.APPEND);
            boolean seen = false;
            for (int i = 0; i < 5 && !seen; i++) {
                seen = other.getAsBoolean();
            }
            Check.isTrue(seen, "a line past more than one read's worth");

            // A log that exists and cannot be read is not an empty one.
            Check.eq(java.util.List.of(), Logs.lines(tmp.resolve("never-written.log")), "a log never written");
            Check.fails(BundleException.class, "cannot read the log " + tmp.path, "a log that cannot be read",
                    () -> Logs.lines(tmp.path));
        }
        Check.done();
    }
}
