// Checks of which heap layout's base archive the Java options select, and that the archive is
// the same whatever the memory and processors of the machine that dumps it.
package vornalix.bundle.runtime;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import vornalix.bundle.process.Processes;
import vornalix.bundle.testing.Binaries;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.TempDir;

final class BaseArchivesTest {
    private BaseArchivesTest() {}

    public static void main(String[] args) throws Exception {
        record Case(List<String> options, List<String> dumpOptions) {}
        for (Case c : List.of(
                new Case(List.of(), null),
                new Case(List.of("-Xmx512m", "-XX:+UseCompressedOops"), null),
                new Case(List.of("-XX:-UseCompressedOops"), List.of("-XX:-UseCompressedOops")),
                new Case(List.of("-XX:-UseCompressedOops", "-XX:+UseCompressedOops"), null),
                new Case(List.of("-Xmx32g"), List.of("-XX:-UseCompressedOops")),
                new Case(List.of("-XX:MaxHeapSize=40G"), List.of("-XX:-UseCompressedOops")),
                new Case(List.of("-Xmx31g"), null),
                new Case(List.of("-Xmx64g", "-XX:+UseCompressedOops"), null),
                new Case(List.of("-XX:+UseCompactObjectHeaders"), List.of("-XX:+UseCompactObjectHeaders")),
                new Case(List.of("-XX:+UseCompactObjectHeaders", "-XX:-UseCompactObjectHeaders"), null),
                new Case(List.of("-XX:+UnlockExperimentalVMOptions", "-XX:+UseCompactObjectHeaders", "-XX:-UseCompressedOops"),
                        List.of("-XX:+UnlockExperimentalVMOptions", "-XX:-UseCompressedOops", "-XX:+UseCompactObjectHeaders")))) {
            BaseArchives.Layout layout = BaseArchives.selected(c.options());
            Check.eq(c.dumpOptions(), layout == null ? null : layout.options(), String.join(" ", c.options()));
        }
        for (Path jdk : Binaries.machineJdks()) {
            Check.run("the base archive of " + jdk, () -> sameOnEveryMachine(jdk));
        }
        Check.done();
    }

    /**
     * The dump of the tool's command, on this machine and on one of 1 GB with one processor: the
     * same bytes, where the JDK's own dump gives the same bytes twice on one machine.
     */
    private static void sameOnEveryMachine(Path jdk) throws Exception {
        try (TempDir tmp = new TempDir()) {
            byte[] here = dump(jdk, tmp.resolve("here.jsa"), false);
            if (!Arrays.equals(here, dump(jdk, tmp.resolve("again.jsa"), false))) {
                System.out.println(jdk + ": two dumps on one machine differ: not compared with another machine's");
                return;
            }
            Check.isTrue(Arrays.equals(here, dump(jdk, tmp.resolve("small.jsa"), true)),
                    jdk + ": the archive follows the machine's memory or processors");
        }
    }

    private static byte[] dump(Path jdk, Path archive, boolean smallMachine) throws Exception {
        List<String> command = new ArrayList<>(BaseArchives.command(jdk, List.of()));
        command.add(command.size() - 1, "-XX:SharedArchiveFile=" + archive);
        if (smallMachine) {
            command.add(1, "-XX:MaxRAM=1g");
            if (Processes.onPath("taskset", System.getenv("PATH")).isPresent()) {
                command.addAll(0, List.of("taskset", "-c", "0"));
            }
        }
        Process p = new ProcessBuilder(command).redirectErrorStream(true)
                .redirectOutput(archive.resolveSibling(archive.getFileName() + ".log").toFile()).start();
        Check.eq(0, p.waitFor(), String.join(" ", command));
        return Files.readAllBytes(archive);
    }
}
