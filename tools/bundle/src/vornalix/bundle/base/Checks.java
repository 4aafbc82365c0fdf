// Rules for the texts that reach the configuration and the property lists.
package vornalix.bundle.base;

import java.util.List;
import java.util.regex.Pattern;

public final class Checks {
    /** The macros the launcher expands in the configuration (cmake/launcher-config.cmake, in the jar). */
    public static final List<String> MACROS = BuildFacts.lines("macros");
    /** The application directory's macro, the one the tool writes paths with (the first). */
    public static final String APP_DIR = MACROS.get(0);

    private static final Pattern VERSION = Pattern.compile("[0-9]+(\\.[0-9]+){0,2}");
    private static final Pattern ID = Pattern.compile("[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*");
    private static final Pattern JAVA_NAME =
            Pattern.compile("\\p{javaJavaIdentifierStart}\\p{javaJavaIdentifierPart}*"
                    + "(\\.\\p{javaJavaIdentifierStart}\\p{javaJavaIdentifierPart}*)*");

    private Checks() {}

    /** A value goes into the configuration as one line, so it cannot hold a line break. */
    public static void oneLine(String what, String value) {
        int cut = lineBreak(value);
        if (cut >= 0) {
            throw new BundleException(
                    what + " must not contain a line break: " + value.substring(0, cut) + "...");
        }
    }

    private static int lineBreak(String value) {
        for (int i = 0; i < value.length(); i++) {
            char c = value.charAt(i);
            // A NUL ends the value where the launcher reads it, as a line break does.
            if (c == '\n' || c == '\r' || c == '\0') {
                return i;
            }
        }
        return -1;
    }

    /**
     * Refuses a path the tool writes whose text is not valid UTF-8 (its bytes decoded to U+FFFD
     * or lone surrogates): the file would get another name than the one given.
     */
    public static void utf8Path(String what, String path) {
        if (!validUtf8(path)) {
            throw new BundleException(what + " " + path + ": the path holds bytes that are not valid UTF-8,"
                    + " and the tool writes file names as UTF-8");
        }
    }

    /**
     * Why a text cannot be a name, version or id in a property list and a file name: control
     * characters, what XML 1.0 forbids, and what a name that was not valid UTF-8 decodes to.
     * Null when it can.
     */
    public static String badCharacter(String text) {
        for (int i = 0; i < text.length(); ) {
            int c = text.codePointAt(i);
            if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0)) {
                return "control characters";
            }
            if (!validUtf8(c)) {
                return "bytes that are not valid UTF-8";
            }
            if (c == 0xfffe || c == 0xffff) {
                return "characters XML forbids";
            }
            i += Character.charCount(c);
        }
        return null;
    }

    /**
     * Refuses a value the launcher must see as typed: it expands the macros wherever they
     * stand, and its configuration has no way to write one literally.
     */
    public static void noMacro(String what, String value) {
        String macro = macroIn(value);
        if (macro != null) {
            throw new BundleException(what + ": the name holds the macro " + macro);
        }
    }

    /**
     * False when a name read from the file system was not UTF-8: its bytes decode to U+FFFD or to
     * lone surrogates.
     */
    public static boolean validUtf8(String name) {
        return name.codePoints().allMatch(Checks::validUtf8);
    }

    private static boolean validUtf8(int c) {
        return c != 0xfffd && (c < Character.MIN_SURROGATE || c > Character.MAX_SURROGATE);
    }

    public static String macroIn(String text) {
        for (String m : MACROS) {
            if (text.contains(m)) {
                return m;
            }
        }
        return null;
    }

    public static void name(String name) {
        if (name.isEmpty()) {
            throw new BundleException("the application's name is empty");
        }
        if (name.contains("/")) {
            throw new BundleException("the application's name must not contain '/': " + name);
        }
        // The launcher takes its own path apart at '\\' too, and would look for a configuration
        // that is not there.
        if (name.contains("\\")) {
            throw new BundleException("the application's name must not contain '\\': " + name);
        }
        if (name.equals(".") || name.equals("..")) {
            throw new BundleException("the application's name must not be '" + name + "'");
        }
        String bad = badCharacter(name);
        if (bad != null) {
            throw new BundleException("the application's name must not contain " + bad);
        }
        String macro = macroIn(name);
        if (macro != null) {
            throw new BundleException(
                    "the application's name must not contain the macro " + macro + ": " + name);
        }
    }

    /** A bundle version, as {@code what} (the option) gives it. */
    public static void version(String what, String version) {
        if (!VERSION.matcher(version).matches()) {
            throw new BundleException(what + " needs one to three non-negative integers "
                    + "separated by periods, such as 1.2.3: " + printable(version));
        }
    }

    /** A bundle identifier, as {@code what} (the option) gives it. */
    public static void id(String what, String id) {
        if (!ID.matcher(id).matches()) {
            throw new BundleException(
                    what + " may hold only letters, digits, '-' and '.', with no empty part: "
                            + printable(id));
        }
    }

    /** The identifier made from a name: runs of other characters become '-'. */
    public static String idFrom(String name) {
        String id = name.replaceAll("[^A-Za-z0-9.-]+", "-")
                .replaceAll("\\.{2,}", ".")
                .replaceAll("-*\\.-*", ".")
                .replaceAll("^[.-]+|[.-]+$", "");
        return id.isEmpty() ? "app" : id;
    }

    public static boolean javaName(String name) {
        return JAVA_NAME.matcher(name).matches();
    }

    /**
     * A text fit for the one line of a message: control characters, line and paragraph
     * separators and the marks that reorder text on a terminal are written as escapes.
     */
    public static String printable(String text) {
        StringBuilder b = new StringBuilder();
        text.codePoints().forEach(c -> {
            if (c < 0x20 || c == 0x7f) {
                b.append(String.format("\\x%02x", c));
            } else if ((c >= 0x80 && c < 0xa0) || c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e)
                    || (c >= 0x2066 && c <= 0x2069) || c == 0x200e || c == 0x200f || c == 0x61c) {
                b.append(String.format("\\u%04x", c));
            } else {
                b.appendCodePoint(c);
            }
        });
        return b.toString();
    }

    /** A file the tool reads, as an option gave it: it exists, is a regular file and readable. */
    public static java.nio.file.Path inputFile(String option, String s) {
        java.nio.file.Path f = java.nio.file.Path.of(s);
        if (!java.nio.file.Files.exists(f)) {
            throw new BundleException(option + " " + s + ": no such file");
        }
        if (!java.nio.file.Files.isRegularFile(f)) {
            throw new BundleException(option + " " + s + ": not a regular file");
        }
        if (!java.nio.file.Files.isReadable(f)) {
            throw new BundleException(option + " " + s + ": not readable");
        }
        return f;
    }
}
