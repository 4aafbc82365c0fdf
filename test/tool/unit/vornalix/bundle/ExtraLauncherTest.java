// Unit checks of extra launchers: the fields, the entry point, and name collisions.
package vornalix.bundle;

import java.util.List;
import java.util.Optional;

final class ExtraLauncherTest {
    public static void main(String[] args) {
        Check.eq(new ExtraLauncher("name=Cli,main=com.example.Cli,jvm-option=-Xmx64m,arg=--quiet,arg=\"a, b\"",
                        "Cli", Optional.of("com.example.Cli"), Optional.empty(), Optional.empty(),
                        List.of("-Xmx64m"), List.of("--quiet", "a, b")),
                ExtraLauncher.parse("name=Cli,main=com.example.Cli,jvm-option=-Xmx64m,arg=--quiet,arg=\"a, b\""),
                "all fields");
        Check.eq(Optional.empty(), ExtraLauncher.parse("name=Same").mainClass(), "the application's entry point");
        Check.eq(Optional.of("tool.jar"), ExtraLauncher.parse("name=T,main-jar=lib/tool.jar")
                        .mainJarIn(List.of("app.jar", "tool.jar")), "main jar by file name");
        ExtraLauncher.checkNames("App", List.of(ExtraLauncher.parse("name=Cli"), ExtraLauncher.parse("name=App Helper")));

        record Case(String value, String why) {}
        List<Case> cases = List.of(
                new Case("main=a.B", "no \"name=\" field"),
                new Case("name=", "name \"\" is not a plain file name"),
                new Case("name=..", "name \"..\" is not a plain file name"),
                new Case("name=a/b", "name \"a/b\" is not a plain file name"),
                new Case("name=a\tb", "is not a plain file name"),
                new Case("name=A,main=a.B,main-jar=x.jar", "give one of main=, main-module= and main-jar="),
                new Case("name=A,main-module=m,main-jar=x.jar", "give one of main=, main-module= and main-jar="),
                new Case("name=A,main=", "an empty entry point"),
                new Case("name=A,cfg=x", "unknown key \"cfg\""));
        for (Case c : cases) {
            Check.fails(BundleException.class, "--add-launcher " + c.value() + ": ", c.value() + " prefix",
                    () -> ExtraLauncher.parse(c.value()));
            Check.fails(BundleException.class, c.why(), c.value(), () -> ExtraLauncher.parse(c.value()));
        }
        Check.fails(BundleException.class, "--add-launcher name=T,main-jar=other.jar: main-jar=other.jar is not one of the --jar files",
                "unknown main jar", () -> ExtraLauncher.parse("name=T,main-jar=other.jar").mainJarIn(List.of("app.jar")));
        Check.fails(BundleException.class, "--add-launcher name=app: the name app is taken by the application's own launcher",
                "the main launcher's name", () -> ExtraLauncher.checkNames("App", List.of(ExtraLauncher.parse("name=app"))));
        Check.fails(BundleException.class, "--add-launcher name=CLI,arg=2: the name CLI is taken by --add-launcher name=Cli,arg=1",
                "two extra launchers", () -> ExtraLauncher.checkNames("App",
                        List.of(ExtraLauncher.parse("name=Cli,arg=1"), ExtraLauncher.parse("name=CLI,arg=2"))));
        Check.done();
    }
}
