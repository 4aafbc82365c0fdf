// The property lists of the bundle and of its runtime, as XML property lists.
package vornalix.bundle.mac;

import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.function.Function;
import java.util.stream.Collectors;
import vornalix.bundle.base.BundleException;

public final class InfoPlist {
    private static final String HEAD = """
            <?xml version="1.0" encoding="UTF-8"?>
            <!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
            <plist version="1.0">
            <dict>
            """;

    private InfoPlist() {}

    /**
     * What the tool's own keys are written from: the application's name, identifier and version,
     * and the oldest macOS it starts on (null for a bundle that does not run on macOS).
     */
    public record App(String name, String id, String version, String minimumSystem) {}

    /** A key the tool writes into every application's Info.plist, and its value (null: not written). */
    private record ToolKey(String name, Function<App, Object> value) {}

    /** In the order written. */
    private static final List<ToolKey> TOOL_KEYS = List.of(
            new ToolKey("CFBundleDevelopmentRegion", app -> "en"),
            new ToolKey("CFBundleExecutable", app -> app.name()),
            new ToolKey("CFBundleIdentifier", app -> app.id()),
            new ToolKey("CFBundleInfoDictionaryVersion", app -> "6.0"),
            new ToolKey("CFBundleName", app -> app.name()),
            new ToolKey("CFBundlePackageType", app -> "APPL"),
            new ToolKey("CFBundleShortVersionString", app -> app.version()),
            new ToolKey("CFBundleVersion", app -> app.version()),
            new ToolKey("LSMinimumSystemVersion", app -> app.minimumSystem()),
            new ToolKey("NSHighResolutionCapable", app -> Boolean.TRUE));

    /** The keys of the application's Info.plist that the tool writes itself, whatever is given. */
    public static final Set<String> APPLICATION_KEYS =
            TOOL_KEYS.stream().map(ToolKey::name).collect(Collectors.toUnmodifiableSet());

    /** The application's Info.plist: the tool's keys, then {@code entries} (those of options). */
    public static String application(App app, Map<String, Object> entries) {
        Map<String, Object> keys = new LinkedHashMap<>();
        for (ToolKey key : TOOL_KEYS) {
            Object value = key.value().apply(app);
            if (value != null) {
                keys.put(key.name(), value);
            }
        }
        keys.putAll(entries);
        return document(keys);
    }

    /** The runtime is a bundle of its own, so that it can be signed as one. */
    public static String runtime(String appId, String releaseVersion) {
        Map<String, String> keys = new LinkedHashMap<>();
        keys.put("CFBundleDevelopmentRegion", "en");
        keys.put("CFBundleIdentifier", appId + ".runtime");
        keys.put("CFBundleInfoDictionaryVersion", "6.0");
        keys.put("CFBundleName", "Java runtime");
        keys.put("CFBundlePackageType", "BNDL");
        String version = bundleVersion(releaseVersion);
        keys.put("CFBundleShortVersionString", version);
        keys.put("CFBundleVersion", version);
        return document(keys);
    }

    private static final java.util.regex.Pattern LEADING_VERSION =
            java.util.regex.Pattern.compile("[0-9]+(\\.[0-9]+){0,2}");

    /**
     * A bundle version, one to three integers, from a runtime's release version: its leading
     * numbers ("17.0.4" of "17.0.4.1", "26" of "26-ea"), or 0 when it starts with none.
     */
    public static String bundleVersion(String release) {
        java.util.regex.Matcher m = LEADING_VERSION.matcher(release);
        return m.lookingAt() ? m.group() : "0";
    }

    /** A property list of one dict; values are String, Boolean, List and Map (of String keys). */
    public static String document(Map<String, ?> entries) {
        StringBuilder b = new StringBuilder(HEAD);
        entries.forEach((k, v) -> entry(b, "  ", k, v));
        return b.append("</dict>\n</plist>\n").toString();
    }

    private static void entry(StringBuilder b, String indent, String key, Object value) {
        b.append(indent).append("<key>").append(escape(key)).append("</key>\n");
        value(b, indent, value);
    }

    private static void value(StringBuilder b, String indent, Object value) {
        if (value instanceof String s) {
            b.append(indent).append("<string>").append(escape(s)).append("</string>\n");
        } else if (value instanceof Boolean flag) {
            b.append(indent).append(flag ? "<true/>" : "<false/>").append('\n');
        } else if (value instanceof List<?> list) {
            b.append(indent).append("<array>\n");
            list.forEach(item -> value(b, indent + "  ", item));
            b.append(indent).append("</array>\n");
        } else if (value instanceof Map<?, ?> map) {
            b.append(indent).append("<dict>\n");
            map.forEach((k, v) -> entry(b, indent + "  ", (String) k, v));
            b.append(indent).append("</dict>\n");
        } else {
            throw new IllegalArgumentException("no property list value: " + value);
        }
    }

    /**
     * Element content of an XML document. Every value is checked where it is given; this is
     * the last guard that no character XML 1.0 excludes reaches a property list.
     */
    static String escape(String text) {
        for (int i = 0; i < text.length(); ) {
            int c = text.codePointAt(i);
            boolean allowed = c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c < 0xd800)
                    || (c >= 0xe000 && c < 0xfffe) || c >= 0x10000;
            if (!allowed) {
                throw new BundleException("cannot write a property list: a value holds a character XML excludes: "
                        + text);
            }
            i += Character.charCount(c);
        }
        return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;");
    }
}
