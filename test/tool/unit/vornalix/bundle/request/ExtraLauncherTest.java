// Unit checks of extra launchers: the fields, the entry point, and name collisions.
package vornalix.bundle.request;

import java.util.List;
import java.util.Optional;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Checks;
import vornalix.bundle.testing.Check;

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
                new Case("name=A,cfg=x", "unknown key \"cfg\""),
                // The launcher takes its path apart at '\\' too.
                new Case("name=My\\Cli", "name \"My\\Cli\" is not a plain file name"),
                new Case("name=A,main=not a class!", "main=not a class! is not a class name"),
                new Case("name=A,main=-version", "main=-version is not a class name"),
                new Case("name=A,main-module=m/a/B", "main-module=m/a/B is not MODULE or MODULE/CLASS"),
                // The launcher would expand these; its configuration cannot write them literally.
                new Case("name=A,main=$APPDIR.Main", "the name holds the macro $APPDIR"),
                new Case("name=A,main-module=m/$BINDIR.C", "the name holds the macro $BINDIR"));
        for (Case c : cases) {
            Check.fails(BundleException.class, "--add-launcher " + Checks.printable(c.value()) + ": ", c.value() + " prefix",
                    () -> ExtraLauncher.parse(c.value()));
            Check.fails(BundleException.class, c.why(), c.value(), () -> ExtraLauncher.parse(c.value()));
        }
        Check.fails(BundleException.class, "--add-launcher name=T,main-jar=other.jar: main-jar=other.jar is not one of the --jar files",
                "unknown main jar", () -> ExtraLauncher.parse("name=T,main-jar=other.jar").mainJarIn(List.of("app.jar")));
        Check.fails(BundleException.class, "--add-launcher name=app: Contents/MacOS/app would also be the application's own launcher"
                + " (App: a Mac's file names ignore case)",
                "the main launcher's name", () -> ExtraLauncher.checkNames("App", List.of(ExtraLauncher.parse("name=app"))));
        Check.fails(BundleException.class, "--add-launcher name=CLI,arg=2: Contents/MacOS/CLI would also be --add-launcher name=Cli,arg=1"
                + " (Cli: a Mac's file names ignore case)",
                "two extra launchers", () -> ExtraLauncher.checkNames("App",
                        List.of(ExtraLauncher.parse("name=Cli,arg=1"), ExtraLauncher.parse("name=CLI,arg=2"))));
        Check.fails(BundleException.class, "--add-launcher name=Caf\u00e9: Contents/MacOS/Caf\u00e9 would also be"
                + " --add-launcher name=Cafe\u0301 (Cafe\u0301: the same name in another Unicode normalisation)",
                "names in two normalisations", () -> ExtraLauncher.checkNames("App",
                        List.of(ExtraLauncher.parse("name=Cafe\u0301"), ExtraLauncher.parse("name=Caf\u00e9"))));
        Check.done();
    }
}
