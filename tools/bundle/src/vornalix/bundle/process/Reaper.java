// The child keeper a child runs under where the kit has one (Linux): a child subreaper that keeps
// every process the child starts its descendant, ends them all with it or when the tool goes
// away, and tells how the child ended, by a signal too.
package vornalix.bundle.process;

import java.net.URISyntaxException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.CodeSource;
import java.util.ArrayList;
import java.util.List;
import vornalix.bundle.base.BuildFacts;

final class Reaper {
    /** The keeper: the one the front end names, else the one installed beside the jar; null when none. */
    static final Path PATH = find();

    private Reaper() {}

    private static Path find() {
        String given = System.getProperty("vornalix.reaper");
        Path p = given != null ? (given.isEmpty() ? null : Path.of(given)) : besideJar();
        return p != null && Files.isRegularFile(p) && Files.isExecutable(p) ? p : null;
    }

    private static Path besideJar() {
        CodeSource source = Reaper.class.getProtectionDomain().getCodeSource();
        try {
            Path jar = source == null ? null : Path.of(source.getLocation().toURI());
            String rel = BuildFacts.entries("installed").get("reaper");
            return jar == null || rel == null || !Files.isRegularFile(jar) ? null
                    : jar.getParent().resolve(rel).normalize();
        } catch (URISyntaxException | RuntimeException e) {
            return null;
        }
    }

    /**
     * {@code command} run by the keeper: what is left of it gets {@code graceSeconds} between
     * SIGTERM and SIGKILL, how it ended goes to {@code status} (null: nowhere), and it reads
     * {@code input}.
     */
    static List<String> wrap(List<String> command, long graceSeconds, Path status, Path input) {
        List<String> wrapped = new ArrayList<>(List.of(PATH.toString(), Long.toString(graceSeconds),
                status == null ? "" : status.toString(), input.toString()));
        wrapped.addAll(command);
        return wrapped;
    }

    /** How a child ended, as the keeper wrote it: the signal's name ("SIGKILL"), or null when it exited. */
    static String signal(Path status) {
        try {
            String s = Files.readString(status).strip();
            return s.startsWith("signal ") ? s.substring(7) : null;
        } catch (java.io.IOException | RuntimeException e) {
            return null;
        }
    }
}
