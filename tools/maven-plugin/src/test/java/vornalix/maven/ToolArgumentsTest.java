// The goal's options as the tool's arguments, a row per rule, and the tool found as the goal finds it.
package vornalix.maven;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertThrows;

import java.io.PrintWriter;
import java.io.StringWriter;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.apache.maven.plugin.MojoFailureException;
import org.junit.Test;

public final class ToolArgumentsTest {
    private static final Path BASEDIR = Path.of("/p");
    private static final Path OUT = Path.of("target/Hello.app");
    private static final String DEFAULT_JARS = "--jar=/p/target/hello.jar --jar=/repo/dep.jar";
    private static final String DEFAULT_FILES = "--launcher=/p/target/vornalix/vornalix-launcher"
            + " --entitlements=/p/target/vornalix/launcher.entitlements";
    private static final String END = "-- /p/target/Hello.app";

    private static final ToolArguments.Defaults DEFAULTS = new ToolArguments.Defaults() {
        @Override
        public List<Path> jars() {
            return List.of(Path.of("/p/target/hello.jar"), Path.of("/repo/dep.jar"));
        }

        @Override
        public Path launcher() {
            return Path.of("/p/target/vornalix/vornalix-launcher");
        }

        @Override
        public Path entitlements() {
            return Path.of("/p/target/vornalix/launcher.entitlements");
        }
    };

    /** Elements as name=text pairs ("name" alone for an empty one), the arguments joined by blanks. */
    private static final String[][] ROWS = {
        {"nothing given: the project's jars, the plugin's launcher and entitlements", "",
            DEFAULT_JARS + " " + DEFAULT_FILES + " " + END},
        {"values, a repeatable one in order, a value with blanks and dashes", "main=a.B jvm-option=-Xmx1g arg=--x",
            "--main=a.B --jvm-option=-Xmx1g --arg=--x " + DEFAULT_JARS + " " + DEFAULT_FILES + " " + END},
        {"flags: empty or true given, false left out", "train force=true ui-element=false",
            "--train --force " + DEFAULT_JARS + " " + DEFAULT_FILES + " " + END},
        {"a flag with other text goes to the tool, which refuses it", "train=yes",
            "--train=yes " + DEFAULT_JARS + " " + DEFAULT_FILES + " " + END},
        {"relative files are the project's; other values stay as they are",
            "splash=src/splash.png jdk=/opt/jdk icon=../icon.png app-content=data arg=rel/x",
            "--splash=/p/src/splash.png --jdk=/opt/jdk --icon=/p/../icon.png --app-content=/p/data --arg=rel/x "
                + DEFAULT_JARS + " " + DEFAULT_FILES + " " + END},
        {"jars given replace the project's", "jar=lib/a.jar jar=/b.jar",
            "--jar=/p/lib/a.jar --jar=/b.jar " + DEFAULT_FILES + " " + END},
        {"a module jar given replaces them too", "module-jar=m.jar main-module=m/m.Main",
            "--module-jar=/p/m.jar --main-module=m/m.Main " + DEFAULT_FILES + " " + END},
        {"a launcher and entitlements given replace the plugin's", "launcher=l entitlements=/e",
            "--launcher=/p/l --entitlements=/e " + DEFAULT_JARS + " " + END},
        {"a name the table lacks goes to the tool as it is", "no-such=x out",
            "--no-such=x --out " + DEFAULT_JARS + " " + DEFAULT_FILES + " " + END},
    };

    private static List<ToolArguments.Element> elements(String given) {
        List<ToolArguments.Element> list = new ArrayList<>();
        for (String pair : given.isEmpty() ? new String[0] : given.split(" ")) {
            int eq = pair.indexOf('=');
            list.add(eq < 0 ? new ToolArguments.Element(pair, null, false)
                    : new ToolArguments.Element(pair.substring(0, eq), pair.substring(eq + 1), false));
        }
        return list;
    }

    @Test
    public void mapsEachRow() throws Exception {
        for (String[] row : ROWS) {
            assertEquals(row[0], row[2], String.join(" ", ToolArguments.of(elements(row[1]), BASEDIR, OUT, DEFAULTS)));
        }
    }

    @Test
    public void refusesElementsInsideAnOption() {
        MojoFailureException e = assertThrows(MojoFailureException.class, () -> ToolArguments.of(
                List.of(new ToolArguments.Element("jvm-option", null, true)), BASEDIR, OUT, DEFAULTS));
        assertEquals("<jvm-option> takes a value, not elements: give one <jvm-option> for each value", e.getMessage());
    }

    /** What makes no bundle is refused: the goal never succeeds with none. */
    @Test
    public void refusesWhatMakesNoBundle() {
        String[][] cases = {
            {"help", "<help/> makes no bundle, and the goal makes one: run vornalix-bundle --help"},
            {"version=true", "<version/> makes no bundle, and the goal makes one: run vornalix-bundle --version"},
            {"sign-only", "<sign-only/> makes no bundle, and the goal makes one: sign a bundle made elsewhere with"
                    + " vornalix-bundle --sign-only"},
        };
        for (String[] c : cases) {
            MojoFailureException e = assertThrows(MojoFailureException.class,
                    () -> ToolArguments.of(elements(c[0]), BASEDIR, OUT, DEFAULTS));
            assertEquals(c[0], c[1], e.getMessage());
        }
    }

    /** What the mapping passes on unchecked, the tool refuses in one line, as a usage error. */
    @Test
    public void toolRefusesWhatTheTableLacks() throws Exception {
        String[][] cases = {
            {"no-such=x", "vornalix-bundle: unknown option: --no-such (see --help)"},
            {"train=yes", "vornalix-bundle: --train takes no value"},
        };
        for (String[] c : cases) {
            StringWriter out = new StringWriter();
            StringWriter err = new StringWriter();
            List<String> args = ToolArguments.of(elements(c[0]), BASEDIR, OUT, DEFAULTS);
            int status = BundleMojo.tool().run(new PrintWriter(out), new PrintWriter(err), args.toArray(String[]::new));
            assertEquals(c[0], c[1] + "\n", err.toString());
            assertEquals(c[0], "", out.toString());
            assertEquals(c[0], 2, status);
        }
    }
}
