// Reading the logs of the tools and JVMs the bundle tool runs, for the one line it reports.
package vornalix.bundle.process;

import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.channels.SeekableByteChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.List;
import java.util.function.BooleanSupplier;
import java.util.regex.Pattern;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Checks;
import vornalix.bundle.files.FileOps;

public final class Logs {
    private static final Pattern ERROR = Pattern.compile("(?i).*\\b(error|exception|not found|failed|invalid|unable)\\b.*");
    private static final Pattern TRACE = Pattern.compile("\\s*(at |\\.\\.\\. \\d+ more|Caused by:).*");

    private Logs() {}

    /** The most of a log that is read: the tool's own logs are bounded well below it. */
    static final int READ_LIMIT = 16 << 20;

    /**
     * The lines of a log, at most its first {@link #READ_LIMIT} bytes; none when it was never
     * written. A log that cannot be read is a failure, not an empty one.
     */
    public static List<String> lines(Path log) {
        try (InputStream in = Files.newInputStream(log)) {
            return new String(in.readNBytes(READ_LIMIT), StandardCharsets.UTF_8).lines().toList();
        } catch (NoSuchFileException e) {
            return List.of();
        } catch (IOException e) {
            throw new BundleException("cannot read the log " + log + ": " + FileOps.reason(e));
        }
    }

    /** The first line that reads as an error, else the last line; "" for an empty log. */
    /** {@link #cause}, or "(no output)" when the log says nothing: a line never ends in a bare colon. */
    public static String causeOrNone(Path log) {
        String cause = cause(log);
        return cause.isEmpty() ? "(no output)" : cause;
    }

    public static String cause(Path log) {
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

    /** A throwable's headline: "java.io.IOException: why", its class named in full. */
    private static final Pattern THROWABLE =
            Pattern.compile("(?:Exception in thread \"[^\"]*\" )?((?:[A-Za-z_$][\\w$]*\\.)+[A-Za-z_$][\\w$]*(?:Exception|Error|Throwable)\\b(?::.*)?)");
    /** A line that names an exception or error by its class: a language runtime's report of one. */
    private static final Pattern NAMES_THROWABLE = Pattern.compile(".*\\b[A-Z][\\w$]*(?:Exception|Error)\\b.*");

    /**
     * The first line of the first Java exception or error a run printed ("java.lang.Error: why"),
     * else the first line that names one by its class, as language runtimes report them
     * ("Execution error (FileNotFoundException) at ..."); null when it printed none.
     */
    public static String exception(Path log) {
        List<String> lines = lines(log);
        for (String l : lines) {
            java.util.regex.Matcher m = THROWABLE.matcher(l.strip());
            if (m.matches()) {
                return shorten(m.group(1));
            }
        }
        for (String l : lines) {
            if (!TRACE.matcher(l).matches() && NAMES_THROWABLE.matcher(l.strip()).matches()) {
                return shorten(l);
            }
        }
        return null;
    }

    /**
     * Whether a log that is still being written holds {@code text} yet: each call reads only
     * what was added since the last.
     */
    public static BooleanSupplier holds(Path log, String text) {
        byte[] wanted = text.getBytes(StandardCharsets.UTF_8);
        return new BooleanSupplier() {
            private long read;
            private String tail = "";
            private boolean found;

            @Override
            public boolean getAsBoolean() {
                if (found) {
                    return true;
                }
                try (SeekableByteChannel c = Files.newByteChannel(log)) {
                    c.position(read);
                    ByteBuffer b = ByteBuffer.allocate((int) Math.min(1 << 20, Math.max(0, c.size() - read)));
                    read += Math.max(0, c.read(b));
                    // The text may straddle two reads: the end of the last one is kept.
                    String seen = tail + new String(b.array(), 0, b.position(), StandardCharsets.ISO_8859_1);
                    found = seen.contains(new String(wanted, StandardCharsets.ISO_8859_1));
                    tail = seen.substring(Math.max(0, seen.length() - wanted.length));
                } catch (IOException e) {
                    // Not written yet.
                }
                return found;
            }
        };
    }

    public static String shorten(String line) {
        String l = Checks.printable(line.strip());
        return l.length() > 300 ? l.substring(0, 300) + "..." : l;
    }
}
