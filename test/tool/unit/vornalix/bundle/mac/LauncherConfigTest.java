// Checks of the launcher configuration: how each way of starting is written.
package vornalix.bundle.mac;

import java.util.List;
import vornalix.bundle.request.Application;
import vornalix.bundle.testing.Check;

final class LauncherConfigTest {
    private LauncherConfigTest() {}

    static AppBuilder app() {
        return new AppBuilder().version("1.2").jvmOptions("-Xss1m").args("a b");
    }

    public static void main(String[] args) {
        record Case(String what, Application app, String application) {}
        for (Case c : List.of(
                new Case("one jar starts as a main jar", app().jars("in/main.jar").startClass("p.M").build(),
                        "app.mainjar=$APPDIR/main.jar\n"),
                new Case("more jars: all on the class path, the manifest's class",
                        app().jars("in/main.jar", "lib/lib.jar").startClass("p.M").build(),
                        "app.classpath=$APPDIR/main.jar\napp.classpath=$APPDIR/lib.jar\napp.mainclass=p.M\n"),
                new Case("a main class", app().jars("in/app.jar").main("p.M").startClass("p.M").build(),
                        "app.classpath=$APPDIR/app.jar\napp.mainclass=p.M\n"),
                new Case("a main module", app().moduleJars("m/m.jar").mainModule("m/p.M").build(),
                        "app.modulepath=$APPDIR/mods\napp.mainmodule=m/p.M\n"))) {
            Check.eq("[Application]\napp.version=1.2\n" + c.application()
                    + "\n[JavaOptions]\njava-options=-Xss1m\njava-options=-XX:AOTCache=$APPDIR/App.aot\n"
                    + "\n[ArgOptions]\narguments=a b\n",
                    c.app().launcherConfig(List.of("-XX:AOTCache=$APPDIR/App.aot")), c.what());
        }
        Check.done();
    }
}
