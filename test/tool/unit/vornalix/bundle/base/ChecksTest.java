// Checks of the rules for names, versions and identifiers, and of the derived identifier.
package vornalix.bundle.base;

import java.util.List;
import vornalix.bundle.mac.InfoPlist;
import vornalix.bundle.testing.Check;

final class ChecksTest {
    private ChecksTest() {}

    public static void main(String[] args) {
        for (String good : List.of("1", "1.0", "10.20.30", "0.0.0")) {
            Check.run("version " + good, () -> Checks.version("--app-version", good));
        }
        for (String bad : List.of("", "1.", ".1", "1.2.3.4", "1.0b", "-1", "1..2", "2.5 <beta>")) {
            Check.fails(BundleException.class, "--app-version needs one to three", "version " + bad, () -> Checks.version("--app-version", bad));
        }
        for (String good : List.of("org.example.app", "app", "a-b.c9")) {
            Check.run("id " + good, () -> Checks.id("--id", good));
        }
        for (String bad : List.of("", "org..app", ".org", "org.", "org.example/app", "org.ex ample", "org.é")) {
            Check.fails(BundleException.class, "--id may hold only", "id " + bad, () -> Checks.id("--id", bad));
        }
        record Derived(String name, String id) {}
        for (Derived d : List.of(new Derived("Tool & Co", "Tool-Co"), new Derived("My App", "My-App"),
                new Derived("€", "app"), new Derived("-x-", "x"), new Derived("a..b", "a.b"),
                new Derived("a . b", "a.b"), new Derived(".Hidden", "Hidden"))) {
            Check.eq(d.id(), Checks.idFrom(d.name()), "id from " + d.name());
            Check.run("derived id of " + d.name() + " is valid", () -> Checks.id("--id", Checks.idFrom(d.name())));
        }
        record BadName(String name, String message) {}
        for (BadName b : List.of(new BadName("", "is empty"), new BadName("a/b", "must not contain '/'"),
                new BadName("..", "must not be '..'"), new BadName("a\tb", "control characters"),
                new BadName("a\uFFFEb", "characters XML forbids"), new BadName("a\uFFFDb", "not valid UTF-8"),
                new BadName("lib$ROOTDIR", "the macro $ROOTDIR"), new BadName("My\\App", "must not contain '\\'"))) {
            Check.fails(BundleException.class, b.message(), "name " + Checks.printable(b.name()), () -> Checks.name(b.name()));
        }
        // Characters beyond U+FFFF are characters like any other; a lone surrogate is no text.
        Check.eq(null, Checks.badCharacter("\uD836\uDC00 \uD83D\uDE00"), "U+1D800 and U+1F600");
        Check.eq("bytes that are not valid UTF-8", Checks.badCharacter("a\uD800b"), "a lone surrogate");
        // What a message quotes cannot drive the terminal.
        record Shown(String text, String line) {}
        for (Shown sh : List.of(new Shown("a\u001b[2Jb", "a\\x1b[2Jb"), new Shown("a\u0085b", "a\\u0085b"),
                new Shown("a\u202eb", "a\\u202eb"), new Shown("a\u2028b", "a\\u2028b"),
                new Shown("caf\u00e9 \uD836\uDC00", "caf\u00e9 \uD836\uDC00"))) {
            Check.eq(sh.line(), Checks.printable(sh.text()), "printable " + sh.line());
            Check.eq(sh.line(), new BundleException("" + sh.text()).getMessage(), "a refusal shows " + sh.line());
        }
        java.io.StringWriter said = new java.io.StringWriter();
        java.io.StringWriter failed = new java.io.StringWriter();
        Output output = new Output(new java.io.PrintWriter(said), new java.io.PrintWriter(failed));
        output.say("made /tmp/a\u001b]0;x\u0007/App.app");
        output.error("internal error: a\nb");
        Check.eq("vornalix-bundle: made /tmp/a\\x1b]0;x\\x07/App.app" + System.lineSeparator(), said.toString(),
                "an informational line, escaped");
        Check.eq("vornalix-bundle: internal error: a\\x0ab" + System.lineSeparator(), failed.toString(),
                "an error line, escaped");
        // The runtime's bundle version, from what its release file says.
        record Release(String release, String version) {}
        for (Release r : List.of(new Release("17.0.4.1", "17.0.4"), new Release("26-ea", "26"),
                new Release("21", "21"), new Release("17.0.2\u0001", "17.0.2"), new Release("", "0"),
                new Release("ea", "0"), new Release("25.0.1+8", "25.0.1"))) {
            Check.eq(r.version(), InfoPlist.bundleVersion(r.release()), "bundle version of " + Checks.printable(r.release()));
        }
        // No value puts into a property list what XML 1.0 excludes.
        for (String bad : List.of("a\u0001", "a\uFFFE", "a\uFFFF", "a\uD800")) {
            Check.fails(BundleException.class, "cannot write a property list: a value holds a character XML excludes",
                    "plist value " + Checks.printable(bad), () -> InfoPlist.document(java.util.Map.of("k", bad)));
        }
        Check.isTrue(InfoPlist.document(java.util.Map.of("k", "a\tb \uD836\uDC00 <&>")).contains(
                "<string>a\tb \uD836\uDC00 &lt;&amp;&gt;</string>"), "plist value with a tab, U+1D800, escapes");
        Check.done();
    }
}
