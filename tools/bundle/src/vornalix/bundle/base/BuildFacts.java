// Facts the build writes into the tool's jar from their one source in the repository.
package vornalix.bundle.base;

import java.io.IOException;
import java.io.InputStream;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

public final class BuildFacts {
    /** The tool's name, which its lines start with (VX_TOOL_PROGRAM). */
    public static final String PROGRAM = text("program");

    private BuildFacts() {}

    /** The text of the resource {@code vornalix/bundle/<name>}, stripped. */
    public static String text(String name) {
        try (InputStream in = BuildFacts.class.getResourceAsStream("/vornalix/bundle/" + name)) {
            if (in == null) {
                throw new IllegalStateException("the tool's jar lacks vornalix/bundle/" + name);
            }
            return new String(in.readAllBytes(), StandardCharsets.UTF_8).strip();
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    /** The lines of that resource that are neither empty nor comments ("# ..."). */
    public static List<String> lines(String name) {
        return text(name).lines().map(String::strip).filter(l -> !l.isEmpty() && !l.startsWith("#")).toList();
    }

    /** The lines "KEY=VALUE" of that resource, by key. */
    public static Map<String, String> entries(String name) {
        Map<String, String> entries = new HashMap<>();
        for (String line : lines(name)) {
            int eq = line.indexOf('=');
            if (eq <= 0 || entries.put(line.substring(0, eq), line.substring(eq + 1)) != null) {
                throw new IllegalStateException("bad line in the tool's vornalix/bundle/" + name + ": " + line);
            }
        }
        return Map.copyOf(entries);
    }
}
