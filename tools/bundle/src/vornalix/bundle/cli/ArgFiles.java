// @FILE arguments: a file that holds more of the command line, read as the JDK's tools read theirs.
package vornalix.bundle.cli;

import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.UsageException;
import vornalix.bundle.files.FileOps;

/**
 * Each argument {@code @FILE} is replaced by the arguments FILE holds: separated by blanks and
 * line ends; a quoted part (' or ") keeps its blanks, and a backslash in it takes the next
 * character as it is ({@code \n}, {@code \t}, {@code \r} and {@code \f} their control
 * characters; at a line's end, the line goes on after the next line's leading blanks); {@code #}
 * outside quotes comments to the end of the line. The arguments of a file are not expanded again,
 * and nothing after {@code --} is.
 */
public final class ArgFiles {
    private ArgFiles() {}

    public static List<String> expand(List<String> args) {
        List<String> all = new ArrayList<>();
        boolean operands = false;
        for (String arg : args) {
            if (!operands && arg.length() > 1 && arg.startsWith("@")) {
                all.addAll(read(arg.substring(1)));
            } else {
                operands |= arg.equals("--");
                all.add(arg);
            }
        }
        return all;
    }

    /** The largest argument file read: a project's options take a few kilobytes. */
    static final int MAX_BYTES = 1 << 20;

    /**
     * A regular file only, of at most {@link #MAX_BYTES}: what is no file (a device, a pipe) may
     * never end, or never come.
     */
    private static List<String> read(String name) {
        String text;
        Path file = Path.of(name);
        try {
            if (!Files.isRegularFile(file)) {
                throw new BundleException("@" + name + (Files.exists(file) ? ": not a regular file" : ": cannot read: no such file"));
            }
            byte[] bytes;
            try (InputStream in = Files.newInputStream(file)) {
                bytes = in.readNBytes(MAX_BYTES + 1);
            }
            if (bytes.length > MAX_BYTES) {
                throw new BundleException("@" + name + ": more than " + (MAX_BYTES >> 20) + " MB");
            }
            text = StandardCharsets.UTF_8.newDecoder().decode(ByteBuffer.wrap(bytes)).toString();
        } catch (CharacterCodingException e) {
            throw new BundleException("@" + name + ": not UTF-8 text");
        } catch (IOException e) {
            throw new BundleException("@" + name + ": cannot read: " + FileOps.reason(e));
        }
        int nul = text.indexOf('\0');
        if (nul >= 0) {
            throw new BundleException("@" + name + ": line " + (text.substring(0, nul).chars().filter(c -> c == '\n').count() + 1)
                    + " holds a NUL byte, which no argument can hold");
        }
        return split(name, text);
    }

    /** The arguments of a file's text. */
    public static List<String> split(String name, String text) {
        List<String> args = new ArrayList<>();
        StringBuilder arg = new StringBuilder();
        boolean inArg = false;
        int i = 0;
        while (i < text.length()) {
            char c = text.charAt(i);
            if (c == '\'' || c == '"') {
                inArg = true;
                i = quoted(name, text, i, arg);
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                if (inArg) {
                    args.add(arg.toString());
                    arg.setLength(0);
                    inArg = false;
                }
                i++;
            } else if (c == '#' && !inArg) {
                while (i < text.length() && text.charAt(i) != '\n' && text.charAt(i) != '\r') {
                    i++;
                }
            } else {
                inArg = true;
                arg.append(c);
                i++;
            }
        }
        if (inArg) {
            args.add(arg.toString());
        }
        return args;
    }

    /** Appends the quoted part that begins at {@code start}; returns the index after its closing quote. */
    private static int quoted(String name, String text, int start, StringBuilder arg) {
        char quote = text.charAt(start);
        int i = start + 1;
        while (i < text.length()) {
            char c = text.charAt(i);
            if (c == quote) {
                return i + 1;
            }
            if (c == '\n' || c == '\r') {
                break;
            }
            if (c == '\\' && i + 1 < text.length()) {
                char next = text.charAt(i + 1);
                i += 2;
                switch (next) {
                    case 'n' -> arg.append('\n');
                    case 't' -> arg.append('\t');
                    case 'r' -> arg.append('\r');
                    case 'f' -> arg.append('\f');
                    case '\n', '\r' -> {
                        if (next == '\r' && i < text.length() && text.charAt(i) == '\n') {
                            i++;
                        }
                        while (i < text.length() && (text.charAt(i) == ' ' || text.charAt(i) == '\t')) {
                            i++;
                        }
                    }
                    default -> arg.append(next);
                }
                continue;
            }
            arg.append(c);
            i++;
        }
        throw new UsageException("@" + name + ": a quote " + quote + " not closed on its line");
    }
}
