// The entitlements the application and its runtime's executables are signed with: the
// launcher's own file and the boolean entitlements added with --entitlement.
package vornalix.bundle.mac;

import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.w3c.dom.Element;
import org.w3c.dom.Node;
import org.xml.sax.SAXException;
import vornalix.bundle.base.BundleException;

/**
 * Merges entitlements into a property list. The file's own text is kept (it may hold any
 * value types); added keys go at the end of its top-level dict as {@code <true/>}.
 */
public final class Entitlements {

    private static final Pattern DICT_END = Pattern.compile("</dict\\s*>");
    private static final Pattern EMPTY_DICT = Pattern.compile("<dict\\s*/>");

    private Entitlements() {}

    /** Where the last match of {@code pattern} in {@code text} starts and ends; null when none. */
    private static int[] last(Pattern pattern, String text) {
        Matcher m = pattern.matcher(text);
        int[] found = null;
        while (m.find()) {
            found = new int[] {m.start(), m.end()};
        }
        return found;
    }

    /** Refuses a key that is not a reverse-DNS entitlement name; {@code option} gave the keys. */
    public static void check(String option, List<String> keys) {
        for (String key : keys) {
            if (!key.matches("[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)+")) {
                throw new BundleException(option + " " + key
                        + ": not an entitlement name (such as com.apple.security.device.camera)");
            }
        }
    }

    /**
     * The text of {@code base} with {@code keys} (given by {@code option}) added, each once; keys
     * it has already stay.
     */
    public static String merged(String option, Path base, List<String> keys) {
        String text;
        try {
            text = Files.readString(base, StandardCharsets.UTF_8);
        } catch (IOException e) {
            throw new BundleException("cannot read the entitlements " + base + ": " + e.getMessage(), e);
        }
        Map<String, String> present = topLevel(base, text);
        List<String> added = new ArrayList<>();
        for (String key : keys) {
            String value = present.get(key);
            if (value == null) {
                if (!added.contains(key)) {
                    added.add(key);
                }
            } else if (!value.equals("true")) {
                throw new BundleException(option + " " + key + ": " + base + " sets it to <" + value + ">");
            }
        }
        if (added.isEmpty()) {
            return text;
        }
        StringBuilder entries = new StringBuilder();
        for (String key : added) {
            entries.append("    <key>").append(key).append("</key>\n    <true/>\n");
        }
        // The top-level dict ends with the last end tag in the file (XML allows blanks before
        // its '>'), or is an empty one, <dict/>.
        int[] end = last(DICT_END, text);
        String merged;
        if (end != null) {
            merged = text.substring(0, end[0]) + entries + text.substring(end[0]);
        } else {
            int[] empty = last(EMPTY_DICT, text);
            if (empty == null) {
                throw new BundleException("cannot add entitlements to " + base + ": its dict has no end tag");
            }
            merged = text.substring(0, empty[0]) + "<dict>\n" + entries + "</dict>"
                    + text.substring(empty[1]);
        }
        // The top-level dict's end is the last one in the file unless a comment follows it.
        Map<String, String> after = topLevel(base, merged);
        if (!added.stream().allMatch(k -> "true".equals(after.get(k)))) {
            throw new BundleException("cannot add entitlements to " + base
                    + ": text after its top-level dict");
        }
        return merged;
    }

    /** The top-level keys of a property list and their value elements' names. */
    private static Map<String, String> topLevel(Path base, String text) {
        Element dict;
        try {
            Element plist = PlistXml.builder().parse(new ByteArrayInputStream(text.getBytes(StandardCharsets.UTF_8)))
                                    .getDocumentElement();
            dict = plist.getTagName().equals("plist") ? onlyChild(plist) : null;
        } catch (SAXException | IOException e) {
            throw new BundleException("the entitlements " + base + " are not a property list: "
                    + String.valueOf(e.getMessage()).lines().findFirst().orElse(""), e);
        }
        if (dict == null || !dict.getTagName().equals("dict")) {
            throw new BundleException("the entitlements " + base + " are not a property list holding one dict");
        }
        Map<String, String> keys = new LinkedHashMap<>();
        String key = null;
        for (Node n = dict.getFirstChild(); n != null; n = n.getNextSibling()) {
            if (n instanceof Element e) {
                if (key == null && e.getTagName().equals("key")) {
                    key = e.getTextContent();
                } else if (key != null && !e.getTagName().equals("key")) {
                    keys.put(key, e.getTagName());
                    key = null;
                } else {
                    throw new BundleException("the entitlements " + base + " are not a property list:"
                            + " keys and values do not alternate in its dict");
                }
            }
        }
        if (key != null) {
            throw new BundleException("the entitlements " + base + " are not a property list: key "
                    + key + " has no value");
        }
        return keys;
    }

    private static Element onlyChild(Element parent) {
        Element only = null;
        for (Node n = parent.getFirstChild(); n != null; n = n.getNextSibling()) {
            if (n instanceof Element e) {
                if (only != null) {
                    return null;
                }
                only = e;
            }
        }
        return only;
    }
}
