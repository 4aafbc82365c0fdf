// The launcher's configuration, Contents/app/<Name>.cfg: every path in it through $APPDIR.
package vornalix.bundle.mac;

import java.util.List;
import java.util.Map;
import vornalix.bundle.base.BuildFacts;
import vornalix.bundle.base.Checks;
import vornalix.bundle.request.Application;
import vornalix.bundle.request.ExtraLauncher;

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

    /** The configuration, with {@code extraOptions} as the last Java options (an archive's). */
    public static String text(Application app, List<String> extraOptions) {
        return text(app, app.mainModule(), appMainJar(app), app.startClass(),
                concat(concat(app.startOptions(), app.jvmOptions()), extraOptions), app.args());
    }

    /**
     * The configuration of an extra launcher: the application's jars, its own entry point (the
     * application's when it names none), its own Java options and arguments.
     */
    public static String text(Application app, ExtraLauncher l) {
        if (l.mainClass().isEmpty() && l.mainModule().isEmpty() && l.mainJar().isEmpty()) {
            return text(app, app.mainModule(), appMainJar(app), app.startClass(), concat(app.startOptions(), l.javaOptions()),
                    l.arguments());
        }
        return text(app, l.mainModule().orElse(null), l.mainJarIn(app.jarNames()).orElse(null),
                l.mainClass().orElse(null), l.javaOptions(), l.arguments());
    }

    /** One jar alone starts as a main jar, when nothing else names the start. */
    private static String appMainJar(Application app) {
        boolean mainJar = app.main() == null && app.mainModule() == null && app.jars().size() == 1;
        return mainJar ? app.jarNames().get(0) : null;
    }

    /** Exactly one of {@code mainModule}, {@code mainJar} and {@code mainClass} is used, in that order. */
    private static String text(Application app, String mainModule, String mainJar, String mainClass,
                               List<String> javaOptions, List<String> args) {
        String appDir = Checks.APP_DIR + "/";
        StringBuilder b = new StringBuilder(header(APPLICATION));
        b.append(line(VERSION, app.version()));
        if (!app.moduleJars().isEmpty()) {
            b.append(line(MODULE_PATH, appDir + "mods"));
        }
        // A main jar starts alone (its manifest's attributes apply); otherwise each jar is on the
        // class path, which a main jar's start would ignore.
        boolean startsJar = mainModule == null && mainJar != null;
        if (!startsJar) {
            app.jarNames().forEach(j -> b.append(line(CLASS_PATH, appDir + j)));
        }
        if (app.splashName() != null) {
            b.append(line(SPLASH, appDir + app.splashName()));
        }
        if (mainModule != null) {
            b.append(line(MAIN_MODULE, mainModule));
        } else if (startsJar) {
            b.append(line(MAIN_JAR, appDir + mainJar));
        } else {
            b.append(line(MAIN_CLASS, mainClass));
        }
        b.append('\n').append(header(JAVA_OPTIONS));
        javaOptions.forEach(o -> b.append(line(JAVA_OPTION, o)));
        b.append('\n').append(header(ARG_OPTIONS));
        args.forEach(a -> b.append(line(ARGUMENT, a)));
        return b.toString();
    }

    private static String header(String section) {
        return "[" + section + "]\n";
    }

    private static String line(String property, String value) {
        return property + "=" + value + "\n";
    }

    private static List<String> concat(List<String> a, List<String> b) {
        List<String> all = new java.util.ArrayList<>(a);
        all.addAll(b);
        return all;
    }
}
