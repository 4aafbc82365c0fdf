// The Info.plist keys a packager sets by option: category, copyright, menu-bar application,
// and string keys such as the privacy usage descriptions.
package vornalix.bundle.mac;

import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import vornalix.bundle.base.BundleException;

/** Checks and entries of the category, the copyright, a menu-bar application and extra string keys. */
public final class InfoKeys {
    /** The keys of the category, the copyright and a menu-bar application. */
    public static final String CATEGORY_KEY = "LSApplicationCategoryType";
    public static final String COPYRIGHT_KEY = "NSHumanReadableCopyright";
    public static final String UI_ELEMENT_KEY = "LSUIElement";
    static final String CATEGORY_PREFIX = "public.app-category.";

    /** The categories the App Store and Finder know. */
    static final Set<String> CATEGORIES = Set.of(
            "business", "developer-tools", "education", "entertainment", "finance", "games",
            "graphics-design", "healthcare-fitness", "lifestyle", "medical", "music", "news",
            "photography", "productivity", "reference", "social-networking", "sports", "travel",
            "utilities", "video", "weather", "action-games", "adventure-games", "arcade-games",
            "board-games", "card-games", "casino-games", "dice-games", "educational-games",
            "family-games", "kids-games", "music-games", "puzzle-games", "racing-games",
            "role-playing-games", "simulation-games", "sports-games", "strategy-games",
            "trivia-games", "word-games");

    /**
     * Keys macOS reads as a value other than a string, and that type: --plist writes strings,
     * which macOS would read as false, or not at all. Every other key is written as a string.
     */
    static final Map<String, String> TYPED_KEYS = typedKeys();

    private static Map<String, String> typedKeys() {
        Map<String, String> typed = new java.util.HashMap<>();
        for (String b : List.of("LSBackgroundOnly", "LSRequiresNativeExecution", "LSMultipleInstancesProhibited",
                "LSFileQuarantineEnabled", "LSGetAppDiedEvents", "LSSupportsOpeningDocumentsInPlace",
                "LSHasLocalizedDisplayName", "LSRequiresCarbon", "LSPrefersPPC", "LSSupportsGameMode",
                "NSSupportsAutomaticGraphicsSwitching", "NSSupportsSuddenTermination",
                "NSSupportsAutomaticTermination", "NSAppSleepDisabled", "NSRequiresAquaSystemAppearance",
                "NSAppleScriptEnabled", "NSPrefersDisplaySafeAreaCompatibilityMode", "NSQuitAlwaysKeepsWindows",
                "CFBundleAllowMixedLocalizations", "CSResourcesFileMapped", "ITSAppUsesNonExemptEncryption",
                "GCSupportsControllerUserInteraction", "UIFileSharingEnabled", "UIRequiresPersistentWiFi",
                "LSRequiresIPhoneOS", "NSHighResolutionMagnifyAllowed")) {
            typed.put(b, "a Boolean");
        }
        // 0 (normal) to 4 (no menu bar, no Dock): a string is ignored.
        typed.put("LSUIPresentationMode", "a number");
        for (String d : List.of("LSEnvironment", "NSAppTransportSecurity", "LSMinimumSystemVersionByArchitecture",
                "NSUbiquitousContainers", "CFBundleIcons", "NSExtension", "SMPrivilegedExecutables")) {
            typed.put(d, "a dictionary");
        }
        for (String a : List.of("LSArchitecturePriority", "NSServices", "CFBundleLocalizations",
                "UTImportedTypeDeclarations", "UIBackgroundModes", "NSUserActivityTypes",
                "LSApplicationQueriesSchemes", "LSFileQuarantineExcludedPathPatterns", "CFBundleSupportedPlatforms",
                "GCSupportedGameControllers", "SMAuthorizedClients", "NSBonjourServices")) {
            typed.put(a, "an array");
        }
        return Map.copyOf(typed);
    }

    private InfoKeys() {}

    /** The full category name of {@code value} (given by {@code option}), with or without its prefix. */
    public static String category(String option, String value) {
        String name = value.startsWith(CATEGORY_PREFIX) ? value.substring(CATEGORY_PREFIX.length()) : value;
        if (!CATEGORIES.contains(name)) {
            throw new BundleException(option + " " + value + ": not one of Apple's categories ("
                    + CATEGORY_PREFIX + "business, ...developer-tools, ...games, ...utilities, ...)");
        }
        return CATEGORY_PREFIX + name;
    }

    /**
     * The string keys of the values of {@code option}, in order. {@code toolKeys} are the keys the
     * tool writes whatever the options, {@code optionKeys} those other options write, by the option
     * that writes each; both are refused.
     */
    public static Map<String, String> extraStrings(String option, List<String> values, Set<String> toolKeys,
            Map<String, String> optionKeys) {
        Map<String, String> strings = new LinkedHashMap<>();
        for (String value : values) {
            int eq = value.indexOf('=');
            String key = eq < 0 ? value : value.substring(0, eq);
            String what = option + " " + value;
            if (eq <= 0) {
                throw new BundleException(what + ": give KEY=VALUE");
            }
            if (key.chars().anyMatch(c -> c <= ' ' || c == 0x7f)) {
                throw new BundleException(what + ": the key holds a space or control character");
            }
            if (toolKeys.contains(key)) {
                throw new BundleException(what + ": the tool writes " + key + " itself");
            }
            if (optionKeys.containsKey(key)) {
                throw new BundleException(what + ": the tool writes " + key + " itself (set it with "
                        + optionKeys.get(key) + ")");
            }
            if (TYPED_KEYS.containsKey(key)) {
                throw new BundleException(what + ": macOS reads " + key + " as " + TYPED_KEYS.get(key)
                        + ", and " + option + " writes strings");
            }
            if (strings.put(key, value.substring(eq + 1)) != null) {
                throw new BundleException(what + ": " + key + " is given more than once");
            }
        }
        return strings;
    }

    /**
     * The entries of the keys set by option; {@code copyright} and {@code category} (checked, with
     * or without its prefix) may be null.
     * Values are String and Boolean.
     */
    public static Map<String, Object> plistEntries(String category, String copyright, boolean uiElement,
                                            Map<String, String> extraStrings) {
        Map<String, Object> entries = new LinkedHashMap<>();
        if (category != null) {
            entries.put(CATEGORY_KEY,
                    category.startsWith(CATEGORY_PREFIX) ? category : CATEGORY_PREFIX + category);
        }
        if (copyright != null) {
            entries.put(COPYRIGHT_KEY, copyright);
        }
        if (uiElement) {
            entries.put(UI_ELEMENT_KEY, Boolean.TRUE);
        }
        entries.putAll(extraStrings);
        return entries;
    }
}
