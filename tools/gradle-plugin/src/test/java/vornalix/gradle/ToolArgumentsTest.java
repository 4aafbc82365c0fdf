// The task's options as the tool's command line: flags, lists, paths and names the tool lacks.
package vornalix.gradle;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertThrows;

import java.io.File;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Map;
import java.util.stream.Collectors;
import org.gradle.api.InvalidUserDataException;
import org.junit.Test;
import vornalix.bundle.options.OptionTable.PathUse;

public class ToolArgumentsTest {
    /** The project's files as the task resolves them: relative to its directory, a list one each. */
    private static List<File> files(Object value) {
        List<File> files = new ArrayList<>();
        for (Object v : value instanceof List<?> list ? list : List.of(value)) {
            File f = new File(v.toString());
            files.add(f.isAbsolute() ? f : new File("/project", v.toString()));
        }
        return files;
    }

    private record Row(String name, Object value, String arguments, PathUse use) {}

    @Test
    public void eachKindOfOptionBecomesItsArguments() {
        List<Row> rows = List.of(
                new Row("main", "com.example.Main", "--main=com.example.Main", null),
                new Row("jvm-option", List.of("-Xmx1g", "-Da=b c"), "--jvm-option=-Xmx1g|--jvm-option=-Da=b c", null),
                new Row("main", List.of("com.example.Main"), "--main=com.example.Main", null),
                new Row("train", true, "--train", null),
                new Row("train", "true", "--train", null),
                new Row("train", false, "", null),
                new Row("help", false, "", null),
                // Not a boolean: the tool says a flag takes no value.
                new Row("train", "yes", "--train=yes", null),
                // Null: the option without a value, for the tool to judge.
                new Row("train", null, "--train", null),
                new Row("main", null, "--main=", null),
                // A name the tool lacks goes as it is, false too, for the tool to refuse it.
                new Row("no-such", false, "--no-such=false", null),
                new Row("no-such", null, "--no-such", null),
                new Row("icon", "src/App.png", "--icon=/project/src/App.png", PathUse.READ),
                new Row("jar", List.of("a.jar", "/abs/b.jar"), "--jar=/project/a.jar|--jar=/abs/b.jar", PathUse.READ),
                new Row("zip", "build/App.zip", "--zip=/project/build/App.zip", PathUse.WRITTEN),
                new Row("train-log", "build/train.log", "--train-log=/project/build/train.log", PathUse.WRITTEN),
                new Row("train-dir", "run", "--train-dir=/project/run", PathUse.RUN_IN));
        for (Row row : rows) {
            List<ToolArguments.Value> values = ToolArguments.of(
                    Collections.singletonMap(row.name(), row.value()), ToolArgumentsTest::files);
            String label = row.name() + "=" + row.value();
            assertEquals(label, row.arguments(),
                    values.stream().map(ToolArguments.Value::argument).collect(Collectors.joining("|")));
            for (ToolArguments.Value v : values) {
                assertEquals(label, row.use(), v.use());
            }
        }
    }

    @Test
    public void valuesTheToolWouldMisreadAreRefused() {
        // A second value of a non-repeatable option would replace the first without a word.
        Map<Map<String, ?>, String> rows = Map.of(
                Map.of("arg", List.of(Arrays.asList("a", "b"))),
                "options: 'arg' holds a list inside its list: give one list of its values",
                Map.of("main", List.of("a.Main", "b.Main")), "options: 'main' takes one value, not 2: it is not repeatable",
                Map.of("icon", List.of("a.png", "b.png")), "options: 'icon' takes one value, not 2: it is not repeatable",
                // The task makes a bundle or fails, never succeeds with none.
                Map.of("help", true), "options: 'help' makes no bundle, and the task makes one: run vornalix-bundle --help itself",
                Map.of("version", "true"),
                "options: 'version' makes no bundle, and the task makes one: run vornalix-bundle --version itself",
                Map.of("sign-only", true),
                "options: 'sign-only' makes no bundle, and the task makes one: run vornalix-bundle --sign-only itself");
        rows.forEach((options, message) -> {
            InvalidUserDataException e = assertThrows(InvalidUserDataException.class,
                    () -> ToolArguments.of(options, ToolArgumentsTest::files));
            assertEquals(message, e.getMessage());
        });
    }
}
