// Unit checks of the Info.plist keys set by option: categories, --plist strings, and the keys
// that cannot be overridden; URL schemes with them.
package vornalix.bundle.mac;

import java.util.List;
import java.util.Map;
import java.util.Set;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.request.Shipping;
import vornalix.bundle.testing.Check;

final class InfoKeysTest {
    public static void main(String[] args) {
        keys();
        schemes();
        Check.done();
    }

    private static void keys() {
        Check.eq("public.app-category.developer-tools", InfoKeys.category("--category", "developer-tools"), "short category");
        Check.eq("public.app-category.word-games", InfoKeys.category("--category", "public.app-category.word-games"), "full category");
        Check.run("entries", () -> Check.eq(Map.of(
                        "LSApplicationCategoryType", "public.app-category.utilities",
                        "NSHumanReadableCopyright", "\u00a9 2026 Example, Inc.",
                        "LSUIElement", true,
                        "NSCameraUsageDescription", "Scans documents with the camera.",
                        "NSEmpty", ""),
                InfoKeys.plistEntries("utilities", "\u00a9 2026 Example, Inc.", true,
                        InfoKeys.extraStrings("--plist", List.of("NSCameraUsageDescription=Scans documents with the camera.",
                                "NSEmpty="), Set.of("CFBundleName"), Shipping.OPTION_KEYS)),
                "all keys"));
        Check.eq(Map.of(), InfoKeys.plistEntries(null, null, false, Map.of()), "nothing set");
        Check.eq(Map.of("K", "a=b"), InfoKeys.extraStrings("--plist", List.of("K=a=b"), Set.of(), Shipping.OPTION_KEYS), "value with '='");

        record Case(String value, String why) {}
        List<Case> cases = List.of(
                new Case("NSCameraUsageDescription", "give KEY=VALUE"),
                new Case("=x", "give KEY=VALUE"),
                new Case("A B=x", "the key holds a space or control character"),
                new Case("CFBundleName=Other", "the tool writes CFBundleName itself"),
                new Case("LSUIElement=1", "the tool writes LSUIElement itself (set it with --ui-element)"),
                new Case("CFBundleURLTypes=x", "the tool writes CFBundleURLTypes itself (set it with --url-scheme)"),
                new Case("CFBundleIconFile=x", "the tool writes CFBundleIconFile itself (set it with --icon)"),
                // Keys macOS reads as another type than the string --plist would write.
                new Case("LSEnvironment=A=1", "macOS reads LSEnvironment as a dictionary, and --plist writes strings"),
                new Case("LSBackgroundOnly=1", "macOS reads LSBackgroundOnly as a Boolean, and --plist writes strings"),
                new Case("LSUIPresentationMode=4", "macOS reads LSUIPresentationMode as a number, and --plist writes strings"),
                new Case("LSArchitecturePriority=arm64", "macOS reads LSArchitecturePriority as an array"));
        for (Case c : cases) {
            Check.fails(BundleException.class, "--plist " + c.value() + ": " + c.why(), c.value(),
                    () -> InfoKeys.extraStrings("--plist", List.of(c.value()), Set.of("CFBundleName"),
                            Shipping.OPTION_KEYS));
        }
        Check.fails(BundleException.class, "--plist K=2: K is given more than once", "key twice",
                () -> InfoKeys.extraStrings("--plist", List.of("K=1", "K=2"), Set.of(), Shipping.OPTION_KEYS));
        for (String bad : List.of("gaming", "public.app-category.", "Utilities", "public.app-category.gaming")) {
            Check.fails(BundleException.class, "--category " + bad + ": not one of Apple's categories", bad,
                    () -> InfoKeys.category("--category", bad));
        }
    }

    private static void schemes() {
        UrlSchemes.check("--url-scheme", List.of("vxapp", "x-vx.b+c-1", "A"));
        Check.eq(Map.of("CFBundleURLTypes", List.of(Map.of("CFBundleURLName", "com.example.app",
                        "CFBundleURLSchemes", List.of("vxapp", "vx-open")))),
                UrlSchemes.plistEntries(List.of("vxapp", "vx-open"), "com.example.app"), "URL types");
        Check.eq(Map.of(), UrlSchemes.plistEntries(List.of(), "a"), "no schemes");
        for (String bad : List.of("", "1abc", "-x", "vx:", "vx app", "vx_app", "v\u00e9")) {
            Check.fails(BundleException.class, "--url-scheme " + bad + ": not a URL scheme", "scheme " + bad,
                    () -> UrlSchemes.check("--url-scheme", List.of(bad)));
        }
        Check.fails(BundleException.class, "--url-scheme VXapp: given more than once", "scheme twice",
                () -> UrlSchemes.check("--url-scheme", List.of("vxapp", "VXapp")));
    }
}
