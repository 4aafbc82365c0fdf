// The URL schemes an application opens: --url-scheme values and their Info.plist entry.
package vornalix.bundle.mac;

import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;
import vornalix.bundle.base.BundleException;

/** URL schemes, checked against the characters a scheme may have (RFC 3986, section 3.1). */
public final class UrlSchemes {
    /** The Info.plist key of the URL schemes the application opens. */
    public static final String URL_TYPES_KEY = "CFBundleURLTypes";

    private UrlSchemes() {}

    /** Refuses a scheme that is malformed or given twice (schemes ignore case); {@code option} gave them. */
    public static void check(String option, List<String> schemes) {
        Set<String> seen = new HashSet<>();
        for (String scheme : schemes) {
            if (!scheme.matches("[A-Za-z][A-Za-z0-9+.-]*")) {
                throw new BundleException(option + " " + scheme + ": not a URL scheme (a letter, then"
                        + " letters, digits, '+', '-' or '.'; no ':')");
            }
            if (!seen.add(scheme.toLowerCase(Locale.ROOT))) {
                throw new BundleException(option + " " + scheme + ": given more than once");
            }
        }
    }

    /** CFBundleURLTypes: one entry named by the application's identifier, holding every scheme. */
    public static Map<String, Object> plistEntries(List<String> schemes, String appId) {
        Map<String, Object> entries = new LinkedHashMap<>();
        if (!schemes.isEmpty()) {
            Map<String, Object> type = new LinkedHashMap<>();
            type.put("CFBundleURLName", appId);
            type.put("CFBundleURLSchemes", List.copyOf(schemes));
            entries.put(URL_TYPES_KEY, List.of(type));
        }
        return entries;
    }
}
