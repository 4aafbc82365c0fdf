// What the tool reads from a jar before it builds anything: its manifest's main class, the
// classes it holds and the newest class file version among them.
package vornalix.bundle;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Enumeration;
import java.util.jar.Attributes;
import java.util.jar.JarFile;
import java.util.jar.Manifest;
import java.util.zip.ZipEntry;
import java.util.zip.ZipException;

/**
 * A jar's facts. {@code newestClass} is the entry with the highest class file version that a
 * runtime of {@code feature} would load ("" when none), {@code newestMajor} its version.
 */
record JarFacts(Path file, String mainClass, java.util.Set<String> classes, String newestClass, int newestMajor) {
    private static final String VERSIONS = "META-INF/versions/";

    JarFacts {
        classes = java.util.Set.copyOf(classes);
    }

    /** True when the file begins as a zip archive does. */
    static boolean isZip(Path file) {
        try (InputStream in = Files.newInputStream(file)) {
            byte[] head = in.readNBytes(4);
            return head.length == 4 && head[0] == 'P' && head[1] == 'K'
                    && ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6));
        } catch (IOException e) {
            return false;
        }
    }

    /** Reads a jar as a runtime of Java {@code feature} sees it (multi-release entries). */
    static JarFacts read(String option, Path file, int feature) {
        java.util.Set<String> classes = new java.util.HashSet<>();
        String newest = "";
        int newestMajor = 0;
        String main = null;
        try (JarFile jar = new JarFile(file.toFile())) {
            Manifest m = jar.getManifest();
            if (m != null) {
                main = m.getMainAttributes().getValue(Attributes.Name.MAIN_CLASS);
            }
            for (Enumeration<? extends ZipEntry> e = jar.entries(); e.hasMoreElements(); ) {
                ZipEntry entry = e.nextElement();
                String name = entry.getName();
                if (!name.endsWith(".class") || entry.isDirectory()) {
                    continue;
                }
                if (name.startsWith(VERSIONS)) {
                    int slash = name.indexOf('/', VERSIONS.length());
                    String release = slash < 0 ? "" : name.substring(VERSIONS.length(), slash);
                    if (!release.matches("[0-9]{1,4}") || (feature > 0 && Integer.parseInt(release) > feature)) {
                        continue;
                    }
                    name = name.substring(slash + 1);
                }
                if (!name.equals("module-info.class")) {
                    classes.add(name.substring(0, name.length() - ".class".length()).replace('/', '.'));
                }
                int major = major(jar, entry);
                if (major > newestMajor) {
                    newestMajor = major;
                    newest = entry.getName();
                }
            }
        } catch (ZipException e) {
            throw new BundleException(option + " " + file + ": not a jar (" + e.getMessage() + ")");
        } catch (IOException | SecurityException e) {
            throw new BundleException(option + " " + file + ": cannot read it as a jar: " + e.getMessage());
        }
        return new JarFacts(file, main == null ? null : main.strip(), classes, newest, newestMajor);
    }

    private static int major(JarFile jar, ZipEntry entry) throws IOException {
        try (InputStream in = jar.getInputStream(entry)) {
            byte[] h = in.readNBytes(8);
            if (h.length < 8 || (h[0] & 0xff) != 0xca || (h[1] & 0xff) != 0xfe
                    || (h[2] & 0xff) != 0xba || (h[3] & 0xff) != 0xbe) {
                return 0;
            }
            return ((h[6] & 0xff) << 8) | (h[7] & 0xff);
        }
    }

    /** The Java release that a class file version belongs to (61 is Java 17). */
    static int releaseOf(int major) {
        return major - 44;
    }
}
