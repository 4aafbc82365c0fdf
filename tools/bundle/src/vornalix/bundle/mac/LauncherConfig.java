// The launcher's configuration, Contents/app/<Name>.cfg: every path in it through $APPDIR.
package vornalix.bundle.mac;

import java.util.List;
import java.util.Map;
import vornalix.bundle.base.BuildFacts;
import vornalix.bundle.base.Checks;

public final class LauncherConfig {
    private LauncherConfig() {}

    /**
     * The configuration's section and property names, by the identifiers the launcher's code knows
     * them by (cmake/launcher-config.cmake, in the jar).
     */
    private static final Map<String, String> SECTIONS = BuildFacts.entries("cfg-sections");
    private static final Map<String, String> PROPERTIES = BuildFacts.entries("cfg-properties");
    private static final String APPLICATION = name(SECTIONS, "Application");
    private static final String JAVA_OPTIONS = name(SECTIONS, "JavaOptions");
    private static final String ARG_OPTIONS = name(SECTIONS, "ArgOptions");
    private static final String VERSION = name(PROPERTIES, "version");
    private static final String MAIN_JAR = name(PROPERTIES, "mainjar");
    private static final String MAIN_MODULE = name(PROPERTIES, "mainmodule");
    private static final String MAIN_CLASS = name(PROPERTIES, "mainclass");
    private static final String CLASS_PATH = name(PROPERTIES, "classpath");
    private static final String MODULE_PATH = name(PROPERTIES, "modulepath");
    private static final String SPLASH = name(PROPERTIES, "splash");
    private static final String JAVA_OPTION = name(PROPERTIES, "javaOptions");
    private static final String ARGUMENT = name(PROPERTIES, "arguments");

    private static String name(Map<String, String> names, String id) {
        String name = names.get(id);
        if (name == null) {
            throw new IllegalStateException("the tool's jar names no configuration name " + id);
        }
        return name;
    }

    /**
     * What one launcher's configuration says: the application's version, its jars by name (in
     * Contents/app), whether it has module jars (in Contents/app/mods), its splash screen's file
     * (null: none), how it starts (exactly one of {@code mainModule}, {@code mainJar} and
     * {@code mainClass} is used, in that order), its Java options and its arguments.
     */
    public record Start(String version, List<String> jarNames, boolean moduleJars, String splashName,
            String mainModule, String mainJar, String mainClass, List<String> javaOptions, List<String> args) {}

    /** The configuration of one launcher. */
    public static String text(Start start) {
        String mainModule = start.mainModule();
        String mainJar = start.mainJar();
        String appDir = Checks.APP_DIR + "/";
        StringBuilder b = new StringBuilder(header(APPLICATION));
        b.append(line(VERSION, start.version()));
        if (start.moduleJars()) {
            b.append(line(MODULE_PATH, appDir + "mods"));
        }
        // A main jar starts alone (its manifest's attributes apply); otherwise each jar is on the
        // class path, which a main jar's start would ignore.
        boolean startsJar = mainModule == null && mainJar != null;
        if (!startsJar) {
            start.jarNames().forEach(j -> b.append(line(CLASS_PATH, appDir + j)));
        }
        if (start.splashName() != null) {
            b.append(line(SPLASH, appDir + start.splashName()));
        }
        if (mainModule != null) {
            b.append(line(MAIN_MODULE, mainModule));
        } else if (startsJar) {
            b.append(line(MAIN_JAR, appDir + mainJar));
        } else {
            b.append(line(MAIN_CLASS, start.mainClass()));
        }
        b.append('\n').append(header(JAVA_OPTIONS));
        start.javaOptions().forEach(o -> b.append(line(JAVA_OPTION, o)));
        b.append('\n').append(header(ARG_OPTIONS));
        start.args().forEach(a -> b.append(line(ARGUMENT, a)));
        return b.toString();
    }

    private static String header(String section) {
        return "[" + section + "]\n";
    }

    private static String line(String property, String value) {
        return property + "=" + value + "\n";
    }
}
