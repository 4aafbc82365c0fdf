// The option table as other programs read it: a build plugin in the same JVM, and the build, which
// runs it to write the front end's list of the options that take a value.
package vornalix.bundle.options;

import java.util.List;
import java.util.stream.Collectors;

/** The tool's options, from the one table that also drives its command line and help. */
public final class OptionTable {
    /** What a run does with the file or directory an option's value names. */
    public enum PathUse {
        /** It reads it (a jar, an icon, a JDK). */
        READ,
        /** It writes it (the zip, the disk image, the training log). */
        WRITTEN,
        /** It runs the training there: what is in it may change while it runs. */
        RUN_IN
    }

    /**
     * An option's name ({@code --jar}), its value's name in the help ({@code FILE}, null for a
     * flag), what the run does with the path its value names (null: it names none), and whether it
     * may be given more than once (the last value of another one is the one taken), and whether a
     * run given it makes a bundle ({@code --help}, {@code --version} and {@code --sign-only} make none).
     */
    public record Entry(String name, String valueName, PathUse pathUse, boolean repeatable, boolean makesBundle) {
        public boolean takesValue() {
            return valueName != null;
        }
    }

    private OptionTable() {}

    public static List<Entry> entries() {
        return Options.TABLE.stream()
                .map(o -> new Entry(o.name(), o.valueName(), o.pathUse(), o.repeatable(),
                        !Options.NO_BUNDLE.contains(o)))
                .toList();
    }

    /** {@code value-options}: prints the options that take a value, sorted, on one line. */
    public static void main(String[] args) {
        if (args.length != 1 || !args[0].equals("value-options")) {
            System.err.println("usage: OptionTable value-options");
            System.exit(2);
        }
        System.out.println(entries().stream().filter(Entry::takesValue).map(Entry::name).sorted()
                .collect(Collectors.joining(" ")));
    }
}
