// A Java runtime's release file: KEY=VALUE lines, the value quoted or not.
package vornalix.bundle.runtime;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

public final class Release {
    private Release() {}

    /** The values of a home's release file, by key, without their quotes. */
    static Map<String, String> read(Path home) throws IOException {
        return parse(Files.readAllLines(home.resolve("release")));
    }

    /** The values of these release lines; comments and lines without a key are skipped. */
    static Map<String, String> parse(List<String> lines) {
        Map<String, String> values = new LinkedHashMap<>();
        for (String line : lines) {
            int eq = line.indexOf('=');
            if (eq <= 0 || line.startsWith("#")) {
                continue;
            }
            String value = line.substring(eq + 1).trim();
            if (value.length() >= 2 && value.startsWith("\"") && value.endsWith("\"")) {
                value = value.substring(1, value.length() - 1);
            }
            values.putIfAbsent(line.substring(0, eq).trim(), value);
        }
        return values;
    }
}
