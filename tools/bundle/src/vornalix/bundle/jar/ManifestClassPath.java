// A jar's manifest Class-Path as the JVM follows it here: each entry from the jar's own
// directory (absolute ones as they stand), transitively. The bundle must load what java loads
// here: the jars reached are shipped in Contents/app and the manifests point at them, or the run
// says which entries would change what the bundle loads.
package vornalix.bundle.jar;

import java.io.IOException;
import java.io.InputStream;
import java.net.URI;
import java.net.URISyntaxException;
import java.net.URLDecoder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Deque;
import java.util.Enumeration;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.function.BiFunction;
import java.util.function.Predicate;
import java.util.jar.Attributes;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.jar.JarOutputStream;
import java.util.jar.Manifest;
import java.util.zip.ZipEntry;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.FileOps;

/**
 * The followed Class-Path of the class path jars. {@code rewrites} holds, by jar file, the
 * Class-Path its copy in the bundle gets; {@code reached} the jars the entries reach that the
 * bundle ships besides the --jar files, each once, under its name in Contents/app; {@code
 * notices} the informational lines.
 */
public record ManifestClassPath(Map<Path, String> rewrites, List<Reached> reached, List<String> notices) {

    /** A jar a Class-Path entry reaches, and its name in Contents/app. */
    public record Reached(JarFacts facts, String name) {}

    /** The names of Contents/app: a name taken by {@code claimant} for {@code what}, refused when taken. */
    @FunctionalInterface
    public interface Names {
        void claim(String name, String claimant, String what);
    }

    public ManifestClassPath {
        rewrites = Map.copyOf(rewrites);
        reached = List.copyOf(reached);
        notices = List.copyOf(notices);
    }

    /** What an entry names: where the JVM looks here, and in the bundle. */
    private record Entry(JarFacts jar, String jarName, String text, Path here, String inApp) {
        /** "app.jar: lib/x.jar", with where a relative entry leads here. */
        String described() {
            boolean relative = here != null && !text.startsWith("/") && !text.startsWith("file:");
            return jarName + ": " + text + (relative ? " (" + here + ")" : "");
        }
    }

    /**
     * Follows the Class-Path of the --jar files {@code jars}, in order; {@code read} reads a jar
     * an entry reaches (with what the refusals call it); {@code inBundle} tells whether a path
     * below Contents/app ("lib/x.jar") is a file or directory the bundle has without the reached
     * jars; {@code names} are the names of Contents/app, which the reached jars claim. With
     * {@code follow} (the option {@code followOption}) the reached jars are shipped, else an entry
     * that would change what the bundle loads is refused.
     */
    public static ManifestClassPath check(String followOption, List<JarFacts> jars,
            BiFunction<String, Path, JarFacts> read,
            Predicate<String> inBundle, Names names, boolean follow) {
        // The bundle's jars by the file they are, the --jar files first.
        Map<Path, String> shipped = new LinkedHashMap<>();
        Map<Path, String> given = new LinkedHashMap<>();
        for (JarFacts j : jars) {
            given.putIfAbsent(real(j.file()), j.file().getFileName().toString());
        }
        shipped.putAll(given);
        List<Reached> reached = new ArrayList<>();
        List<Entry> entries = new ArrayList<>();
        record Jar(JarFacts jar, String jarName) {}
        Deque<Jar> walk = new ArrayDeque<>();
        jars.forEach(j -> walk.add(new Jar(j, j.file().getFileName().toString())));
        while (!walk.isEmpty()) {
            Jar of = walk.poll();
            for (String text : of.jar().classPath().split("\\s+")) {
                if (text.isEmpty()) {
                    continue;
                }
                Entry e = entry(of.jar(), of.jarName(), text);
                entries.add(e);
                if (keptAsGiven(e, inBundle) || !isJar(e.here())) {
                    continue;
                }
                Path file = real(e.here());
                if (!shipped.containsKey(file)) {
                    String name = e.here().getFileName().toString();
                    String what = "the Class-Path entry " + text + " of " + of.jar().file();
                    shipped.put(file, name);
                    JarFacts facts = read.apply(what, e.here());
                    if (follow) {
                        names.claim(name, followOption + ": " + what, "the jar " + e.here());
                    }
                    reached.add(new Reached(facts, name));
                    walk.add(new Jar(facts, name));
                }
            }
        }

        Map<Path, String> rewrites = new LinkedHashMap<>();
        List<String> changes = new ArrayList<>();
        List<String> dropped = new ArrayList<>();
        List<String> skipped = new ArrayList<>();
        Map<JarFacts, List<Entry>> byJar = new LinkedHashMap<>();
        entries.forEach(e -> byJar.computeIfAbsent(e.jar(), k -> new ArrayList<>()).add(e));
        byJar.forEach((jar, list) -> {
            List<String> kept = new ArrayList<>();
            String rewritten = null;
            List<String> droppedHere = new ArrayList<>();
            for (Entry e : list) {
                if (keptAsGiven(e, inBundle)) {
                    kept.add(e.text());
                } else if (isJar(e.here())) {
                    String name = shipped.get(real(e.here()));
                    if (follow) {
                        String entry = encoded(name);
                        kept.add(name.equals(e.inApp()) ? e.text() : entry);
                        if (!name.equals(e.inApp()) && rewritten == null) {
                            rewritten = e.text();
                        }
                    } else {
                        kept.add(e.text());
                        if (!given.containsKey(real(e.here()))) {
                            changes.add(e.described());
                        }
                    }
                } else if (e.here() == null || Files.isDirectory(e.here())) {
                    String why = e.here() == null ? " (not a file)" : " (a directory)";
                    if (follow) {
                        droppedHere.add(e.jarName() + ": " + e.text() + why);
                    } else {
                        kept.add(e.text());
                        changes.add(e.described() + why);
                    }
                } else if (e.inApp() != null && shipped.containsValue(e.inApp()) && follow) {
                    // Names a jar that is shipped for another entry.
                    kept.add(e.text());
                } else if (follow) {
                    droppedHere.add(e.jarName() + ": " + e.text());
                } else {
                    kept.add(e.text());
                    skipped.add(e.jarName() + ": " + e.text());
                }
            }
            if (rewritten != null && jar.signed()) {
                throw new BundleException(followOption + ": " + jar.file() + " is signed: its manifest's Class-Path (entry "
                        + rewritten + ") cannot be rewritten without breaking the signature");
            }
            if (rewritten != null || (!droppedHere.isEmpty() && !jar.signed())) {
                rewrites.put(jar.file(), String.join(" ", kept));
                dropped.addAll(droppedHere);
            } else {
                skipped.addAll(droppedHere);
            }
        });
        if (!changes.isEmpty()) {
            throw new BundleException("Class-Path entries of the jars' manifests name what java loads here and the"
                    + " bundle lacks: " + String.join(", ", changes) + "; " + followOption + " ships each jar they reach and"
                    + " points the manifests at it");
        }
        List<String> notices = new ArrayList<>();
        if (!reached.isEmpty()) {
            List<String> list = new ArrayList<>();
            reached.forEach(r -> list.add(r.name() + " (" + r.facts().file() + ")"));
            notices.add("Class-Path: the bundle ships the jars the manifests reach: " + String.join(", ", list));
        }
        if (!dropped.isEmpty()) {
            notices.add("Class-Path: dropped the entries that name nothing here or in the bundle: "
                    + String.join(", ", dropped));
        }
        if (!skipped.isEmpty()) {
            notices.add("Class-Path entries that name nothing here or in the bundle, which the JVM skips: "
                    + String.join(", ", skipped));
        }
        return new ManifestClassPath(rewrites, reached, notices);
    }

    /** An entry inside Contents/app that names what the bundle has of its own stays as it is. */
    private static boolean keptAsGiven(Entry e, Predicate<String> inBundle) {
        return e.inApp() != null && inBundle.test(e.inApp());
    }

    private static boolean isJar(Path here) {
        return here != null && Files.isRegularFile(here) && JarFacts.isZip(here);
    }

    /**
     * An entry of {@code jar}: where it leads here (null for a URL that is no file), and its
     * place below Contents/app when it stays inside (null when it leads out).
     */
    private static Entry entry(JarFacts jar, String jarName, String text) {
        URI uri = uri(text);
        String inApp = null;
        Path here = null;
        try {
            if (uri != null && uri.isAbsolute()) {
                if ("file".equals(uri.getScheme()) && uri.getPath() != null) {
                    here = Path.of(uri.getPath());
                }
            } else if (text.startsWith("/")) {
                here = Path.of(decoded(text));
            } else {
                Path dir = jar.file().toAbsolutePath().getParent();
                here = dir.resolve(decoded(text)).normalize();
                Path place = place(text);
                if (place.startsWith("Contents/app")) {
                    inApp = Path.of("Contents/app").relativize(place).toString();
                }
            }
        } catch (InvalidPathException e) {
            here = null;
        }
        return new Entry(jar, jarName, text, here, inApp);
    }

    /** The file itself, links followed, or the path as it is when that cannot be found. */
    private static Path real(Path p) {
        try {
            return p.toRealPath();
        } catch (IOException e) {
            return p.toAbsolutePath().normalize();
        }
    }

    /**
     * Copies the jar {@code from} to {@code to} with its manifest's Class-Path {@code classPath},
     * every other entry as it is, the manifest with its own entry's time: the same jar gives the
     * same bytes on every run. The copy gets the jar's modification time.
     */
    public static void rewrite(Path from, Path to, String classPath) {
        try (JarFile jar = new JarFile(from.toFile(), false)) {
            Manifest manifest = new Manifest(jar.getManifest());
            if (classPath.isEmpty()) {
                manifest.getMainAttributes().remove(Attributes.Name.CLASS_PATH);
            } else {
                manifest.getMainAttributes().put(Attributes.Name.CLASS_PATH, classPath);
            }
            JarEntry original = jar.getJarEntry(JarFile.MANIFEST_NAME);
            try (JarOutputStream out = new JarOutputStream(Files.newOutputStream(to, StandardOpenOption.CREATE_NEW))) {
                boolean written = false;
                for (Enumeration<JarEntry> e = jar.entries(); e.hasMoreElements(); ) {
                    JarEntry entry = e.nextElement();
                    boolean isManifest = entry.getName().equalsIgnoreCase(JarFile.MANIFEST_NAME);
                    if (isManifest || (!written && !entry.getName().equalsIgnoreCase("META-INF/"))) {
                        // In its place: first, or after the META-INF/ directory.
                        if (!written) {
                            ZipEntry m = new ZipEntry(JarFile.MANIFEST_NAME);
                            m.setTime(original != null ? original.getTime() : Files.getLastModifiedTime(from).toMillis());
                            out.putNextEntry(m);
                            manifest.write(out);
                            out.closeEntry();
                            written = true;
                        }
                        if (isManifest) {
                            continue;
                        }
                    }
                    ZipEntry copy = new ZipEntry(entry);
                    copy.setCompressedSize(-1);
                    out.putNextEntry(copy);
                    try (InputStream in = jar.getInputStream(entry)) {
                        in.transferTo(out);
                    }
                    out.closeEntry();
                }
                if (!written) {
                    ZipEntry m = new ZipEntry(JarFile.MANIFEST_NAME);
                    m.setTime(Files.getLastModifiedTime(from).toMillis());
                    out.putNextEntry(m);
                    manifest.write(out);
                    out.closeEntry();
                }
            }
            Files.setLastModifiedTime(to, Files.getLastModifiedTime(from));
        } catch (IOException e) {
            throw new BundleException("cannot rewrite the Class-Path of " + from + " into " + to + ": " + FileOps.reason(e));
        }
    }

    /** A relative entry's place from the bundle's folder. */
    private static Path place(String entry) {
        return Path.of("Contents/app").resolve(decoded(entry)).normalize();
    }

    /** A file name as a Class-Path entry, a relative URL. */
    private static String encoded(String name) {
        return name.replace("%", "%25").replace(" ", "%20");
    }

    private static URI uri(String entry) {
        try {
            return new URI(entry);
        } catch (URISyntaxException e) {
            return null;
        }
    }

    private static String decoded(String entry) {
        try {
            return URLDecoder.decode(entry.replace("+", "%2B"), StandardCharsets.UTF_8);
        } catch (IllegalArgumentException e) {
            return entry;
        }
    }
}
