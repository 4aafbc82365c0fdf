// The goal's configuration as the tool's command line, read on the tool's own option table.
package vornalix.maven;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Optional;
import org.apache.maven.plugin.MojoExecutionException;
import org.apache.maven.plugin.MojoFailureException;
import vornalix.bundle.options.OptionTable;

final class ToolArguments {
    /** One element of {@code <options>}: its name, its text (null when empty), whether it holds elements. */
    record Element(String name, String text, boolean nested) {}

    /** What the project gives when the options do not: its jars, the plugin's launcher and entitlements. */
    interface Defaults {
        List<Path> jars() throws MojoFailureException;

        Path launcher() throws MojoExecutionException;

        Path entitlements() throws MojoExecutionException;
    }

    /**
     * What to run instead of an option with which the tool makes no bundle (the table says which),
     * where it is more than the tool with that option: the goal makes one or fails, never succeeds
     * with none.
     */
    private static final java.util.Map<String, String> INSTEAD = java.util.Map.of(
            "--sign-only", "sign a bundle made elsewhere with vornalix-bundle --sign-only");

    private ToolArguments() {}

    /**
     * The tool's arguments for {@code out}: each element {@code <name>} is the option {@code --name};
     * a flag is given by {@code <name/>} or {@code <name>true</name>} and left out by {@code false}.
     * A name the table lacks goes to the tool as it is, so that the tool refuses it in its own words.
     */
    static List<String> of(List<Element> elements, Path basedir, Path out, Defaults defaults)
            throws MojoFailureException, MojoExecutionException {
        List<String> args = new ArrayList<>();
        for (Element e : elements) {
            String option = "--" + e.name();
            String text = e.text() == null ? "" : e.text();
            Optional<OptionTable.Entry> entry = find(option);
            if (entry.isPresent() && !entry.get().makesBundle() && !text.equals("false")) {
                throw new MojoFailureException("<" + e.name() + "/> makes no bundle, and the goal makes one: "
                        + INSTEAD.getOrDefault(option, "run vornalix-bundle " + option));
            }
            if (entry.isPresent() && e.nested()) {
                throw new MojoFailureException("<" + e.name() + "> takes a value, not elements: give one <"
                        + e.name() + "> for each value");
            }
            if (entry.isPresent() && !entry.get().takesValue()) {
                if (text.isEmpty() || text.equals("true")) {
                    args.add(option);
                } else if (!text.equals("false")) {
                    args.add(option + "=" + text);
                }
                continue;
            }
            if (entry.isPresent() && entry.get().pathUse() != null && !text.isEmpty()) {
                // A relative file is the project's, as Maven's own paths are.
                text = basedir.resolve(text).toString();
            }
            args.add(entry.isEmpty() && text.isEmpty() ? option : option + "=" + text);
        }
        if (!gives(args, "--jar") && !gives(args, "--module-jar")) {
            for (Path jar : defaults.jars()) {
                args.add("--jar=" + jar);
            }
        }
        if (!gives(args, "--launcher")) {
            args.add("--launcher=" + defaults.launcher());
        }
        if (!gives(args, "--entitlements")) {
            args.add("--entitlements=" + defaults.entitlements());
        }
        args.add("--");
        args.add(basedir.resolve(out).toString());
        return args;
    }

    private static Optional<OptionTable.Entry> find(String option) {
        return OptionTable.entries().stream().filter(o -> o.name().equals(option)).findFirst();
    }

    private static boolean gives(List<String> args, String option) {
        return args.stream().anyMatch(a -> a.equals(option) || a.startsWith(option + "="));
    }
}
