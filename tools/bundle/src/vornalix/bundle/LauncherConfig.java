// The launcher's configuration, Contents/app/<Name>.cfg: every path in it through $APPDIR.
package vornalix.bundle;

import java.util.List;

final class LauncherConfig {
    private LauncherConfig() {}

    /** The configuration, with {@code extraOptions} as the last Java options (an archive's). */
    static String text(Inputs in, List<String> extraOptions) {
        StringBuilder b = new StringBuilder("[Application]\n");
        b.append("app.version=").append(in.version()).append('\n');
        if (!in.moduleJars().isEmpty()) {
            b.append("app.modulepath=$APPDIR/mods\n");
        }
        // One jar alone starts as a main jar (its manifest's attributes apply); with more, each
        // is on the class path, which a main jar's start would ignore.
        boolean mainJar = in.main() == null && in.mainModule() == null && in.jars().size() == 1;
        if (!mainJar) {
            in.jarNames().forEach(j -> b.append("app.classpath=$APPDIR/").append(j).append('\n'));
        }
        if (in.splash() != null) {
            b.append("app.splash=$APPDIR/").append(in.splash().getFileName()).append('\n');
        }
        if (in.mainModule() != null) {
            b.append("app.mainmodule=").append(in.mainModule()).append('\n');
        } else if (mainJar) {
            b.append("app.mainjar=$APPDIR/").append(in.jarNames().get(0)).append('\n');
        } else {
            b.append("app.mainclass=").append(in.startClass()).append('\n');
        }
        b.append("\n[JavaOptions]\n");
        in.jvmOptions().forEach(o -> b.append("java-options=").append(o).append('\n'));
        extraOptions.forEach(o -> b.append("java-options=").append(o).append('\n'));
        b.append("\n[ArgOptions]\n");
        in.args().forEach(a -> b.append("arguments=").append(a).append('\n'));
        return b.toString();
    }
}
