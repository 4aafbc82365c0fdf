// The launcher's configuration, Contents/app/<Name>.cfg: every path in it through $APPDIR.
package vornalix.bundle;

import java.util.List;

final class LauncherConfig {
    private LauncherConfig() {}

    /** The configuration, with {@code extraOptions} as the last Java options (an archive's). */
    static String text(Application app, List<String> extraOptions) {
        return text(app, app.mainModule(), appMainJar(app), app.startClass(),
                concat(concat(app.startOptions(), app.jvmOptions()), extraOptions), app.args());
    }

    /**
     * The configuration of an extra launcher: the application's jars, its own entry point (the
     * application's when it names none), its own Java options and arguments.
     */
    static String text(Application app, ExtraLauncher l) {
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
        StringBuilder b = new StringBuilder("[Application]\n");
        b.append("app.version=").append(app.version()).append('\n');
        if (!app.moduleJars().isEmpty()) {
            b.append("app.modulepath=$APPDIR/mods\n");
        }
        // A main jar starts alone (its manifest's attributes apply); otherwise each jar is on the
        // class path, which a main jar's start would ignore.
        boolean startsJar = mainModule == null && mainJar != null;
        if (!startsJar) {
            app.jarNames().forEach(j -> b.append("app.classpath=$APPDIR/").append(j).append('\n'));
        }
        if (app.splashName() != null) {
            b.append("app.splash=$APPDIR/").append(app.splashName()).append('\n');
        }
        if (mainModule != null) {
            b.append("app.mainmodule=").append(mainModule).append('\n');
        } else if (startsJar) {
            b.append("app.mainjar=$APPDIR/").append(mainJar).append('\n');
        } else {
            b.append("app.mainclass=").append(mainClass).append('\n');
        }
        return b.append(options(javaOptions, args)).toString();
    }

    private static String options(List<String> javaOptions, List<String> args) {
        StringBuilder b = new StringBuilder("\n[JavaOptions]\n");
        javaOptions.forEach(o -> b.append("java-options=").append(o).append('\n'));
        b.append("\n[ArgOptions]\n");
        args.forEach(a -> b.append("arguments=").append(a).append('\n'));
        return b.toString();
    }

    private static List<String> concat(List<String> a, List<String> b) {
        List<String> all = new java.util.ArrayList<>(a);
        all.addAll(b);
        return all;
    }
}
