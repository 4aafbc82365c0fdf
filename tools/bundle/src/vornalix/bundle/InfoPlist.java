// The property lists of the bundle and of its runtime, as XML property lists.
package vornalix.bundle;

import java.util.LinkedHashMap;
import java.util.Map;

final class InfoPlist {
    private static final String HEAD = """
            <?xml version="1.0" encoding="UTF-8"?>
            <!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
            <plist version="1.0">
            <dict>
            """;

    private InfoPlist() {}

    /** The application's Info.plist; {@code minimumSystem} is the oldest macOS it starts on. */
    static String application(Inputs in, String minimumSystem) {
        Map<String, String> keys = new LinkedHashMap<>();
        keys.put("CFBundleDevelopmentRegion", "en");
        keys.put("CFBundleExecutable", in.name());
        keys.put("CFBundleIdentifier", in.id());
        keys.put("CFBundleInfoDictionaryVersion", "6.0");
        keys.put("CFBundleName", in.name());
        keys.put("CFBundlePackageType", "APPL");
        keys.put("CFBundleShortVersionString", in.version());
        keys.put("CFBundleVersion", in.version());
        keys.put("LSMinimumSystemVersion", minimumSystem);
        return document(keys, "  <key>NSHighResolutionCapable</key>\n  <true/>\n");
    }

    /** The runtime is a bundle of its own, so that it can be signed as one. */
    static String runtime(Inputs in, JavaRuntime runtime) {
        Map<String, String> keys = new LinkedHashMap<>();
        keys.put("CFBundleDevelopmentRegion", "en");
        keys.put("CFBundleIdentifier", in.id() + ".runtime");
        keys.put("CFBundleInfoDictionaryVersion", "6.0");
        keys.put("CFBundleName", "Java runtime");
        keys.put("CFBundlePackageType", "BNDL");
        keys.put("CFBundleShortVersionString", runtime.versionOr("0"));
        keys.put("CFBundleVersion", runtime.versionOr("0"));
        return document(keys, "");
    }

    static String document(Map<String, String> strings, String rest) {
        StringBuilder b = new StringBuilder(HEAD);
        strings.forEach((k, v) -> b.append("  <key>").append(escape(k)).append("</key>\n  <string>")
                .append(escape(v)).append("</string>\n"));
        return b.append(rest).append("</dict>\n</plist>\n").toString();
    }

    /** Element content of an XML document. */
    static String escape(String text) {
        return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;");
    }
}
