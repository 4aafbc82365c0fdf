// Checks of the launcher configuration: how each way of starting is written.
package vornalix.bundle;

import java.nio.file.Path;
import java.util.List;
import java.util.Set;

final class LauncherConfigTest {
    private LauncherConfigTest() {}

    static Inputs inputs(List<String> jars, List<String> moduleJars, String main, String mainModule, String startClass) {
        return new Inputs(Path.of("out/App.app"), "App", "App", "1.2", jars.stream().map(Path::of).toList(),
                moduleJars.stream().map(Path::of).toList(), main, mainModule, startClass, List.of("-Xss1m"),
                List.of("a b"), null, null, null, List.of(), Set.of(), false, List.of(), 120, null, 0, Set.of(), null, null, null,
                Path.of("launcher"), false, null, null, null, "-", false, null, null);
    }

    public static void main(String[] args) {
        record Case(String what, Inputs in, String application) {}
        for (Case c : List.of(
                new Case("one jar starts as a main jar", inputs(List.of("in/main.jar"), List.of(), null, null, "p.M"),
                        "app.mainjar=$APPDIR/main.jar\n"),
                new Case("more jars: all on the class path, the manifest's class",
                        inputs(List.of("in/main.jar", "lib/lib.jar"), List.of(), null, null, "p.M"),
                        "app.classpath=$APPDIR/main.jar\napp.classpath=$APPDIR/lib.jar\napp.mainclass=p.M\n"),
                new Case("a main class", inputs(List.of("in/app.jar"), List.of(), "p.M", null, "p.M"),
                        "app.classpath=$APPDIR/app.jar\napp.mainclass=p.M\n"),
                new Case("a main module", inputs(List.of(), List.of("m/m.jar"), null, "m/p.M", null),
                        "app.modulepath=$APPDIR/mods\napp.mainmodule=m/p.M\n"))) {
            Check.eq("[Application]\napp.version=1.2\n" + c.application()
                    + "\n[JavaOptions]\njava-options=-Xss1m\njava-options=-XX:AOTCache=$APPDIR/App.aot\n"
                    + "\n[ArgOptions]\narguments=a b\n",
                    LauncherConfig.text(c.in(), List.of("-XX:AOTCache=$APPDIR/App.aot")), c.what());
        }
        Check.done();
    }
}
