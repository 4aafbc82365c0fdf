// What an application bundle on disk is: a directory whose Contents/Info.plist parses, says
// APPL, and names an executable file in Contents/MacOS.
package vornalix.bundle.mac;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.HashMap;
import java.util.Map;
import org.w3c.dom.Element;
import org.w3c.dom.Node;
import org.xml.sax.SAXException;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Checks;
import vornalix.bundle.files.FileOps;

/** An application bundle read from disk: its launcher's name in Contents/MacOS. */
public record AppBundle(Path root, String executable) {
    /** The largest Info.plist read: a bundle's is a few kilobytes. */
    private static final int MAX_PLIST = 1 << 20;

    /**
     * The application bundle at {@code root}, or why it is none, as one refusal: {@code what}
     * starts it ("--sign-only App.app"). Neither the bundle, Contents nor Contents/MacOS may be a
     * link, nor the launcher.
     */
    public static AppBundle read(String what, Path root) {
        if (Files.isSymbolicLink(root)) {
            throw none(what, "a link");
        }
        if (!Files.isDirectory(root, LinkOption.NOFOLLOW_LINKS)) {
            throw none(what, Files.exists(root, LinkOption.NOFOLLOW_LINKS) ? "a file" : "nothing there");
        }
        Path contents = root.resolve("Contents");
        Path macOs = contents.resolve("MacOS");
        for (Path dir : new Path[] {contents, macOs}) {
            if (Files.isSymbolicLink(dir)) {
                throw none(what, root.relativize(dir) + " is a link");
            }
        }
        Path plist = contents.resolve("Info.plist");
        if (!Files.isRegularFile(plist, LinkOption.NOFOLLOW_LINKS)) {
            throw none(what, "no file Contents/Info.plist");
        }
        Map<String, String> strings = strings(what, plist);
        String type = strings.get("CFBundlePackageType");
        if (!"APPL".equals(type)) {
            throw none(what, type == null ? "its Info.plist gives no CFBundlePackageType"
                    : "its CFBundlePackageType is " + Checks.printable(type) + ", not APPL");
        }
        String name = strings.getOrDefault("CFBundleExecutable", "");
        if (name.isEmpty() || name.contains("/") || name.equals(".") || name.equals("..")) {
            throw none(what, "its Info.plist's CFBundleExecutable names no file of Contents/MacOS: "
                    + Checks.printable(name));
        }
        Path exe = macOs.resolve(name);
        if (!Files.isRegularFile(exe, LinkOption.NOFOLLOW_LINKS) || !Files.isExecutable(exe)) {
            throw none(what, "no executable file Contents/MacOS/" + Checks.printable(name)
                    + ", as its Info.plist's CFBundleExecutable names");
        }
        return new AppBundle(root, name);
    }

    private static BundleException none(String what, String why) {
        return new BundleException(what + ": not an application bundle (" + why + ")");
    }

    /** The string values of the top-level dict of an XML property list. */
    private static Map<String, String> strings(String what, Path plist) {
        Element dict;
        try (InputStream s = Files.newInputStream(plist, LinkOption.NOFOLLOW_LINKS)) {
            byte[] bytes = s.readNBytes(MAX_PLIST + 1);
            if (bytes.length > MAX_PLIST) {
                throw none(what, "its Info.plist is larger than " + MAX_PLIST + " bytes");
            }
            Element top = PlistXml.builder().parse(new java.io.ByteArrayInputStream(bytes)).getDocumentElement();
            dict = top.getTagName().equals("plist") ? firstElement(top) : null;
        } catch (SAXException e) {
            throw none(what, "its Info.plist is not an XML property list: "
                    + String.valueOf(e.getMessage()).lines().findFirst().orElse(""));
        } catch (IOException e) {
            throw none(what, "cannot read its Info.plist: " + FileOps.reason(e));
        }
        if (dict == null || !dict.getTagName().equals("dict")) {
            throw none(what, "its Info.plist holds no dict");
        }
        Map<String, String> strings = new HashMap<>();
        String key = null;
        for (Node n = dict.getFirstChild(); n != null; n = n.getNextSibling()) {
            if (n instanceof Element e) {
                if (e.getTagName().equals("key")) {
                    key = e.getTextContent();
                } else {
                    if (key != null && e.getTagName().equals("string")) {
                        strings.putIfAbsent(key, e.getTextContent());
                    }
                    key = null;
                }
            }
        }
        return strings;
    }

    private static Element firstElement(Element parent) {
        for (Node n = parent.getFirstChild(); n != null; n = n.getNextSibling()) {
            if (n instanceof Element e) {
                return e;
            }
        }
        return null;
    }
}
