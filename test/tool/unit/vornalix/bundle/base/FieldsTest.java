// Unit checks of the key=value field syntax: quoting, repeated keys and every refusal.
package vornalix.bundle.base;

import java.util.List;
import java.util.Set;
import vornalix.bundle.testing.Check;

final class FieldsTest {
    private static final Set<String> KEYS = Set.of("ext", "name", "role");

    public static void main(String[] args) {
        parsed();
        refused();
        Check.done();
    }

    private static void parsed() {
        record Case(String text, List<String> exts, String name) {}
        List<Case> cases = List.of(
                new Case("ext=a,name=Doc", List.of("a"), "Doc"),
                new Case("ext=a,ext=b,name=Sample document", List.of("a", "b"), "Sample document"),
                new Case("name=\"Images, vector\",ext=svg", List.of("svg"), "Images, vector"),
                new Case("name=\"say \"\"hi\"\", twice\"", List.of(), "say \"hi\", twice"),
                new Case("name=\"\"", List.of(), ""),
                new Case("name=", List.of(), ""),
                new Case("name=a=b", List.of(), "a=b"),
                new Case("name=it\"s", List.of(), "it\"s"),
                new Case("ext=\"x\",name=\",\"", List.of("x"), ","));
        for (Case c : cases) {
            Check.run(c.text(), () -> {
                Fields f = Fields.parse("--file-type", c.text(), KEYS);
                Check.eq(c.exts(), f.all("ext"), c.text() + " ext");
                Check.eq(c.name(), f.required("name"), c.text() + " name");
                Check.eq(java.util.Optional.empty(), f.optional("role"), c.text() + " role");
            });
        }
    }

    private static void refused() {
        record Case(String text, String why) {}
        List<Case> cases = List.of(
                new Case("", "an empty field"),
                new Case("name=a,", "an empty field"),
                new Case("name=a,,ext=b", "an empty field"),
                new Case("name", "field \"name\" is not key=value"),
                new Case("ext,name=a", "field \"ext\" is not key=value"),
                new Case("=a", "a field without a key"),
                new Case("nme=a", "unknown key \"nme\" (known: ext, name, role)"),
                new Case("Name=a", "unknown key \"Name\""),
                new Case("name=\"a, b", "the quoted value of \"name\" has no closing quote"),
                new Case("name=\"a\"b", "text after the closing quote of \"name\""),
                new Case("ext=a", "no \"name=\" field"),
                new Case("name=a,name=b", "\"name\" given more than once"));
        for (Case c : cases) {
            Check.fails(BundleException.class, "--file-type " + c.text() + ": " + c.why(), c.text(),
                    () -> Fields.parse("--file-type", c.text(), KEYS).required("name"));
        }
    }
}
