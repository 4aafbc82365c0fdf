// Reading the logs of the tools and JVMs the bundle tool runs, for the one line it reports.
package vornalix.bundle;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.regex.Pattern;

final class Logs {
    private static final Pattern ERROR = Pattern.compile("(?i).*\\b(error|exception|not found|failed|invalid|unable)\\b.*");
    private static final Pattern TRACE = Pattern.compile("\\s*(at |\\.\\.\\. \\d+ more|Caused by:).*");

    private Logs() {}

    static List<String> lines(Path log) {
        try {
            return new String(Files.readAllBytes(log), StandardCharsets.UTF_8).lines().toList();
        } catch (IOException e) {
            return List.of();
        }
    }

    /** The first line that reads as an error, else the last line; "" for an empty log. */
    static String cause(Path log) {
        List<String> lines = lines(log).stream().map(String::strip).filter(l -> !l.isEmpty())
                .filter(l -> !TRACE.matcher(l).matches()).toList();
        for (int i = 0; i < lines.size(); i++) {
            String l = lines.get(i);
            if (ERROR.matcher(l).matches()) {
                // A headline such as "Error occurred during initialization of VM" has its
                // reason on the next line.
                boolean headline = !l.contains(":") && i + 1 < lines.size();
                return shorten(headline ? l.replaceAll("[.]$", "") + ": " + lines.get(i + 1) : l);
            }
        }
        return lines.isEmpty() ? "" : shorten(lines.get(lines.size() - 1));
    }

    static String shorten(String line) {
        String l = Checks.printable(line.strip());
        return l.length() > 300 ? l.substring(0, 300) + "..." : l;
    }
}
