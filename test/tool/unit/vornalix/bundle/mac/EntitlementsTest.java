// Unit checks of the entitlements merge: added keys in the launcher's file read back, keys it
// has already, files with other value types, and what is refused.
package vornalix.bundle.mac;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.TempDir;

final class EntitlementsTest {
    private static final String HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            + "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            + "<plist version=\"1.0\">\n";

    public static void main(String[] args) throws Exception {
        try (TempDir tmp = new TempDir()) {
            Path dir = tmp.path;
            merged(dir);
            refused(dir);
        }
        Check.done();
    }

    static Path file(Path dir, String name, String text) throws Exception {
        Path file = dir.resolve(name);
        Files.writeString(file, text);
        return file;
    }

    private static void merged(Path dir) throws Exception {
        // The launcher's own file, as the tool is given it.
        Path launcher = Path.of(System.getProperty("vornalix.entitlements",
                "src/macosx/native/launcher/launcher.entitlements"));
        if (Files.exists(launcher)) {
            Check.run("the launcher's file", () -> {
                String merged = Entitlements.merged("--entitlement", launcher, List.of("com.apple.security.device.camera",
                        "com.apple.security.device.audio-input", "com.apple.security.device.camera"));
                String text = Files.readString(launcher);
                Check.isTrue(merged.startsWith(text.substring(0, text.lastIndexOf("</dict>"))), "its text kept");
                Check.isTrue(merged.endsWith("    <key>com.apple.security.device.camera</key>\n    <true/>\n"
                        + "    <key>com.apple.security.device.audio-input</key>\n    <true/>\n</dict>\n</plist>\n"),
                        "keys added once, at the end: " + merged);
                // A key the launcher has already is not written twice.
                Check.eq(text, Entitlements.merged("--entitlement", launcher, List.of("com.apple.security.cs.allow-jit")),
                        "present key");
            });
        } else {
            System.out.println("skipped the launcher's file: run from the source tree");
        }
        Check.run("other value types", () -> {
            Path rich = file(dir, "rich.plist", HEAD + "<dict><key>a.b</key><array><string>x</string></array>"
                    + "<key>c.d</key><dict><key>e</key><integer>1</integer></dict></dict></plist>");
            String merged = Entitlements.merged("--entitlement", rich, List.of("x.y"));
            Check.isTrue(merged.contains("<dict><key>e</key><integer>1</integer></dict>    <key>x.y</key>\n    <true/>\n</dict></plist>"),
                    "added to the top-level dict: " + merged);
        });
        // Empty dicts of each spelling, and end tags with blanks before '>', which are valid XML.
        String[][] rows = {
            {"into <dict/>", "<dict/></plist>", "<dict>\n    <key>x.y</key>\n    <true/>\n</dict></plist>"},
            {"into an empty dict", "<dict>\n</dict>\n</plist>\n", "<dict>\n    <key>x.y</key>\n    <true/>\n</dict>\n</plist>\n"},
            {"into </dict >", "<dict>\n<key>a.b</key><true/>\n</dict >\n</plist>\n",
                "<dict>\n<key>a.b</key><true/>\n    <key>x.y</key>\n    <true/>\n</dict >\n</plist>\n"},
            {"into <dict\t/>", "<dict\t/></plist>", "<dict>\n    <key>x.y</key>\n    <true/>\n</dict></plist>"},
        };
        for (String[] row : rows) {
            Check.run(row[0], () -> {
                Path in = file(dir, "in.plist", HEAD + row[1]);
                Check.eq(HEAD + row[2], Entitlements.merged("--entitlement", in, List.of("x.y")), row[0]);
            });
        }
    }

    private static void refused(Path dir) throws Exception {
        for (String bad : List.of("camera", "com.apple..x", ".com.x", "com.apple.x ", "com.apple.<x>", "")) {
            Check.fails(BundleException.class, "--entitlement " + bad + ": not an entitlement name", "name " + bad,
                    () -> Entitlements.check("--entitlement", List.of(bad)));
        }
        Entitlements.check("--entitlement", List.of("com.apple.security.device.camera", "com.apple.security.automation.apple-events"));

        record Case(String name, String text, String why) {}
        List<Case> cases = List.of(
                new Case("false.plist", HEAD + "<dict><key>x.y</key><false/></dict></plist>",
                        "--entitlement x.y: "),
                new Case("broken.plist", HEAD + "<dict><key>a</key>", "are not a property list"),
                new Case("array.plist", HEAD + "<array/></plist>", "are not a property list holding one dict"),
                new Case("html.plist", "<html><dict/></html>", "are not a property list holding one dict"),
                new Case("odd.plist", HEAD + "<dict><key>a</key></dict></plist>", "key a has no value"),
                new Case("twice.plist", HEAD + "<dict><key>a</key><key>b</key><true/></dict></plist>",
                        "keys and values do not alternate"),
                new Case("comment.plist", HEAD + "<dict><key>a</key><true/></dict></plist><!-- </dict> -->",
                        "text after its top-level dict"),
                // An entity that would read a file of this machine is not expanded.
                new Case("entity.plist", "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                        + "<plist version=\"1.0\"><dict><key>&e;</key><true/></dict></plist>", "x.y"));
        for (Case c : cases) {
            Path file = file(dir, c.name(), c.text());
            Check.run(c.name(), () -> {
                String merged = null;
                try {
                    merged = Entitlements.merged("--entitlement", file, List.of("x.y"));
                } catch (BundleException e) {
                    Check.isTrue(e.getMessage().contains(c.why()), c.name() + ": " + e.getMessage());
                    Check.isTrue(!e.getMessage().contains("root:"), c.name() + " shows no file of the machine");
                    return;
                }
                Check.isTrue(c.name().equals("entity.plist") && !merged.contains("root:"),
                        c.name() + " merged: " + merged);
            });
        }
        Path missing = dir.resolve("missing.plist");
        Check.fails(BundleException.class, "cannot read the entitlements " + missing, "missing file",
                () -> Entitlements.merged("--entitlement", missing, List.of("x.y")));
    }
}
