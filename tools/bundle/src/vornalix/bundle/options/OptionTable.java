// The option table as callers in the same JVM read it (a build plugin maps its configuration on it).
package vornalix.bundle.options;

import java.util.List;

/** The tool's options, from the one table that also drives its command line and help. */
public final class OptionTable {
    /** An option's name ({@code --jar}) and its value's kind ({@code FILE}), null for a flag. */
    public record Entry(String name, String valueName) {
        public boolean takesValue() {
            return valueName != null;
        }
    }

    private OptionTable() {}

    public static List<Entry> entries() {
        return Options.TABLE.stream().map(o -> new Entry(o.name(), o.valueName())).toList();
    }
}
