// The option table as callers in the same JVM read it (a build plugin maps its configuration on it).
package vornalix.bundle.options;

import java.util.List;
import java.util.Set;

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
     * An option's name ({@code --jar}), its value's kind ({@code FILE}), null for a flag, what a
     * run does with the path its value names, null when the value names none, and whether it may
     * be given more than once (the last value of another one is the one taken).
     */
    public record Entry(String name, String valueName, PathUse pathUse, boolean repeatable) {
        public boolean takesValue() {
            return valueName != null;
        }
    }

    /** The value kinds that name a file or a directory. */
    private static final Set<String> PATH_VALUES = Set.of("FILE", "DIR", "PATH");
    private static final Set<String> WRITTEN = Set.of("--zip", "--dmg", "--train-log");
    private static final Set<String> RUN_IN = Set.of("--train-dir");

    private OptionTable() {}

    public static List<Entry> entries() {
        return Options.TABLE.stream().map(o -> new Entry(o.name(), o.valueName(), pathUse(o), o.repeatable())).toList();
    }

    private static PathUse pathUse(Options.Option o) {
        if (!o.takesValue() || !PATH_VALUES.contains(o.valueName())) {
            return null;
        }
        return WRITTEN.contains(o.name()) ? PathUse.WRITTEN : RUN_IN.contains(o.name()) ? PathUse.RUN_IN : PathUse.READ;
    }
}
