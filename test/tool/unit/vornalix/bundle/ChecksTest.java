// Checks of the rules for names, versions and identifiers, and of the derived identifier.
package vornalix.bundle;

import java.util.List;

final class ChecksTest {
    private ChecksTest() {}

    public static void main(String[] args) {
        for (String good : List.of("1", "1.0", "10.20.30", "0.0.0")) {
            Check.run("version " + good, () -> Checks.version(good));
        }
        for (String bad : List.of("", "1.", ".1", "1.2.3.4", "1.0b", "-1", "1..2", "2.5 <beta>")) {
            Check.fails(BundleException.class, "--version needs one to three", "version " + bad, () -> Checks.version(bad));
        }
        for (String good : List.of("org.example.app", "app", "a-b.c9")) {
            Check.run("id " + good, () -> Checks.id(good));
        }
        for (String bad : List.of("", "org..app", ".org", "org.", "org.example/app", "org.ex ample", "org.é")) {
            Check.fails(BundleException.class, "--id may hold only", "id " + bad, () -> Checks.id(bad));
        }
        record Derived(String name, String id) {}
        for (Derived d : List.of(new Derived("Tool & Co", "Tool-Co"), new Derived("My App", "My-App"),
                new Derived("€", "app"), new Derived("-x-", "x"), new Derived("a..b", "a.b"),
                new Derived("a . b", "a.b"), new Derived(".Hidden", "Hidden"))) {
            Check.eq(d.id(), Checks.idFrom(d.name()), "id from " + d.name());
            Check.run("derived id of " + d.name() + " is valid", () -> Checks.id(Checks.idFrom(d.name())));
        }
        record BadName(String name, String message) {}
        for (BadName b : List.of(new BadName("", "is empty"), new BadName("a/b", "must not contain '/'"),
                new BadName("..", "must not be '..'"), new BadName("a\tb", "control characters"),
                new BadName("a\uFFFEb", "characters XML forbids"), new BadName("a\uFFFDb", "not valid UTF-8"),
                new BadName("lib$ROOTDIR", "the macro $ROOTDIR"))) {
            Check.fails(BundleException.class, b.message(), "name " + Checks.printable(b.name()), () -> Checks.name(b.name()));
        }
        Check.done();
    }
}
