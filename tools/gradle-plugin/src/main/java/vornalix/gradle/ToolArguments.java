// The task's options as the tool's command line, read on the tool's own option table.
package vornalix.gradle;

import java.io.File;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.function.Function;
import org.gradle.api.InvalidUserDataException;
import vornalix.bundle.options.OptionTable;

/**
 * The command line of the task's {@code options}, and the values in it that name what the run
 * reads and writes, for Gradle's inputs and outputs.
 */
final class ToolArguments {
    /** One value of an option: its text on the command line, and the file it names with its use, if a path. */
    record Value(String option, String argument, File file, OptionTable.PathUse use) {}

    private ToolArguments() {}

    /**
     * The values of {@code options}: each entry {@code name} is the option {@code --name}; a flag
     * is given by {@code true} and left out by {@code false}; a list (any Iterable) gives one
     * value for each element, to a repeatable option only. A path's value is resolved by
     * {@code files} (as the project resolves files: a relative one is the project's, a list or
     * file collection gives one value each). A name the table lacks goes to the tool as it is,
     * with its value, so that the tool refuses it in its own words.
     */
    static List<Value> of(Map<String, ?> options, Function<Object, List<File>> files) {
        List<Value> values = new ArrayList<>();
        options.forEach((name, value) -> {
            String option = "--" + name;
            Optional<OptionTable.Entry> entry = find(option);
            // The task makes a bundle or fails: it never succeeds with none.
            if (entry.isPresent() && !entry.get().makesBundle() && !isFalse(value)) {
                throw new InvalidUserDataException("options: '" + name
                        + "' makes no bundle, and the task makes one: run " + Tool.NAME + " " + option + " itself");
            }
            int before = values.size();
            add(values, name, option, entry, value, files);
            if (entry.isPresent() && !entry.get().repeatable() && values.size() - before > 1) {
                throw new InvalidUserDataException("options: '" + name + "' takes one value, not "
                        + (values.size() - before) + ": it is not repeatable");
            }
        });
        return values;
    }

    private static void add(List<Value> values, String name, String option, Optional<OptionTable.Entry> entry,
            Object value, Function<Object, List<File>> files) {
        if (entry.isPresent() && entry.get().pathUse() != null && value != null) {
            for (File file : files.apply(value)) {
                values.add(new Value(option, option + "=" + file.getPath(), file, entry.get().pathUse()));
            }
            return;
        }
        for (Object element : elements(value)) {
            if (element instanceof Iterable<?>) {
                throw new InvalidUserDataException("options: '" + name
                        + "' holds a list inside its list: give one list of its values");
            }
            if (entry.isPresent() && !entry.get().takesValue() && isBoolean(element)) {
                if (Boolean.parseBoolean(element.toString())) {
                    values.add(new Value(option, option, null, null));
                }
            } else if (element == null) {
                boolean takesValue = entry.isPresent() && entry.get().takesValue();
                values.add(new Value(option, takesValue ? option + "=" : option, null, null));
            } else {
                values.add(new Value(option, option + "=" + element, null, null));
            }
        }
    }

    /** Whether the option is among the values, with a value or without. */
    static boolean gives(List<Value> values, String option) {
        return values.stream().anyMatch(v -> v.option().equals(option));
    }

    /** What a run does with the path the option's value names; null for a value that names none, or no option. */
    static OptionTable.PathUse use(String option) {
        return find(option).map(OptionTable.Entry::pathUse).orElse(null);
    }

    private static Iterable<?> elements(Object value) {
        return value instanceof Iterable<?> list ? list : Collections.singletonList(value);
    }

    private static boolean isFalse(Object value) {
        return Boolean.FALSE.equals(value) || "false".equals(value);
    }

    private static boolean isBoolean(Object value) {
        return value instanceof Boolean || "true".equals(value) || "false".equals(value);
    }

    private static Optional<OptionTable.Entry> find(String option) {
        return OptionTable.entries().stream().filter(o -> o.name().equals(option)).findFirst();
    }
}
