// What the tool reads from a jar before it builds anything: its manifest's main class, class
// path and the attributes a main jar's start applies, whether it is signed, the classes it holds
// and the newest class file version among them.
package vornalix.bundle.jar;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Enumeration;
import java.util.List;
import java.util.Objects;
import java.util.jar.Attributes;
import java.util.jar.JarFile;
import java.util.jar.Manifest;
import java.util.regex.Pattern;
import java.util.zip.ZipEntry;
import java.util.zip.ZipException;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Checks;

/**
 * A jar's facts; {@code option} is the option that gave it, which its refusals name.
 * {@code newestClass} is the entry with the highest class file version that a runtime of
 * {@code feature} would load ("" when none), {@code newestMajor} its version.
 * {@code classPath} is the manifest's Class-Path ("" when none); {@code startAttributes} holds
 * those of {@link #START_ATTRIBUTES} the manifest has, by name; {@code signed} is true when the
 * jar holds a signature file.
 */
public record JarFacts(String option, Path file, String mainClass, java.util.Set<String> classes, String newestClass,
        int newestMajor, String classPath, java.util.Map<String, String> startAttributes, boolean signed) {
    private static final String VERSIONS = "META-INF/versions/";
    /** The manifest attributes that {@code java -jar} applies to the start of a main jar. */
    static final List<String> START_ATTRIBUTES =
            List.of("Add-Opens", "Add-Exports", "Enable-Native-Access", "Launcher-Agent-Class");
    private static final Pattern SIGNATURE = Pattern.compile("META-INF/[^/]+\\.(SF|RSA|DSA|EC)", Pattern.CASE_INSENSITIVE);

    public JarFacts {
        classes = java.util.Set.copyOf(classes);
    }

    /** True when the file begins as a zip archive does. */
    public static boolean isZip(Path file) {
        try (InputStream in = Files.newInputStream(file)) {
            byte[] head = in.readNBytes(4);
            return head.length == 4 && head[0] == 'P' && head[1] == 'K'
                    && ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6));
        } catch (IOException e) {
            return false;
        }
    }

    /** Reads a jar as a runtime of Java {@code feature} sees it (multi-release entries). */
    public static JarFacts read(String option, Path file, int feature) {
        java.util.Set<String> classes = new java.util.HashSet<>();
        String newest = "";
        int newestMajor = 0;
        String main = null;
        String classPath = "";
        java.util.Map<String, String> start = new java.util.LinkedHashMap<>();
        boolean signed = false;
        try (JarFile jar = new JarFile(file.toFile(), false)) {
            Manifest m = jar.getManifest();
            if (m != null) {
                Attributes a = m.getMainAttributes();
                main = a.getValue(Attributes.Name.MAIN_CLASS);
                classPath = Objects.requireNonNullElse(a.getValue(Attributes.Name.CLASS_PATH), "").strip();
                for (String name : START_ATTRIBUTES) {
                    String value = a.getValue(name);
                    if (value != null && !value.isBlank()) {
                        start.put(name, value.strip());
                    }
                }
            }
            for (Enumeration<? extends ZipEntry> e = jar.entries(); e.hasMoreElements(); ) {
                ZipEntry entry = e.nextElement();
                String name = entry.getName();
                signed |= SIGNATURE.matcher(name).matches();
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
        return new JarFacts(option, file, main == null ? null : main.strip(), classes, newest, newestMajor, classPath,
                java.util.Collections.unmodifiableMap(start), signed);
    }

    /**
     * The Java options that give a start on the class path what {@code java -jar} applies from
     * this jar's manifest, on a runtime of Java {@code feature} whose modules are {@code modules}:
     * what a runtime without the module would ignore is left out.
     */
    public List<String> startOptions(int feature, java.util.Set<String> modules) {
        List<String> options = new java.util.ArrayList<>();
        for (String[] a : new String[][] {{"Add-Exports", "--add-exports="}, {"Add-Opens", "--add-opens="}}) {
            for (String target : targets(a[0])) {
                if (modules.contains(target.substring(0, target.indexOf('/')))) {
                    options.add(a[1] + target + "=ALL-UNNAMED");
                }
            }
        }
        String nativeAccess = startAttributes.get("Enable-Native-Access");
        if (nativeAccess != null) {
            if (!nativeAccess.equals("ALL-UNNAMED")) {
                throw new BundleException(option + " " + file + ": its manifest's Enable-Native-Access is " + nativeAccess
                        + "; java -jar takes only ALL-UNNAMED");
            }
            // The attribute is read by java -jar from Java 22 on.
            if (feature >= 22) {
                options.add("--enable-native-access=ALL-UNNAMED");
            }
        }
        String agent = startAttributes.get("Launcher-Agent-Class");
        if (agent != null) {
            throw new BundleException(option + " " + file + ": its manifest's Launcher-Agent-Class " + agent
                    + " is started only when the jar starts alone, which several " + option + " without --main do not:"
                    + " give it as the only " + option + ", its manifest's Class-Path naming the others");
        }
        return options;
    }

    /** The modules the manifest's Add-Exports and Add-Opens name, which the application reaches by reflection. */
    public java.util.Set<String> startModules() {
        java.util.Set<String> modules = new java.util.LinkedHashSet<>();
        for (String name : List.of("Add-Exports", "Add-Opens")) {
            targets(name).forEach(t -> modules.add(t.substring(0, t.indexOf('/'))));
        }
        return modules;
    }

    /** The MODULE/PACKAGE entries of an attribute, checked as java -jar checks them. */
    private List<String> targets(String attribute) {
        String value = startAttributes.get(attribute);
        if (value == null) {
            return List.of();
        }
        List<String> targets = new java.util.ArrayList<>();
        for (String t : value.split("\\s+")) {
            int slash = t.indexOf('/');
            // Each a Java name, and none the launcher would expand: the entry becomes a Java option.
            if (slash <= 0 || !Checks.javaName(t.substring(0, slash)) || !Checks.javaName(t.substring(slash + 1))
                    || Checks.macroIn(t) != null) {
                throw new BundleException(option + " " + file + ": its manifest's " + attribute + " entry " + t
                        + " is not MODULE/PACKAGE, two Java names");
            }
            targets.add(t);
        }
        return targets;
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
    public static int releaseOf(int major) {
        return major - 44;
    }
}
