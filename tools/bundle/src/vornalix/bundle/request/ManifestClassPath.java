// A jar's manifest Class-Path, which the JVM follows from where the jar is: in a bundle each entry
// must stay inside Contents/app, or the bundle loads the packager's files here and lacks them on
// a Mac; an entry that leads out can be pointed at the bundle's jar of the same name.
package vornalix.bundle.request;

import java.io.IOException;
import java.io.InputStream;
import java.net.URI;
import java.net.URISyntaxException;
import java.net.URLDecoder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.Enumeration;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.function.Predicate;
import java.util.jar.Attributes;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.jar.JarOutputStream;
import java.util.jar.Manifest;
import java.util.zip.ZipEntry;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.jar.JarFacts;
import vornalix.bundle.options.Options;

/**
 * The checked Class-Path entries of the class path jars: {@code rewrites} holds, by jar, the
 * Class-Path its copy in the bundle gets (--rewrite-class-path); {@code absent} describes the
 * entries that stay inside the bundle but name nothing there, which the JVM skips.
 */
public record ManifestClassPath(Map<Path, String> rewrites, List<String> absent) {

    /**
     * Checks every jar's entries; {@code inBundle} tells whether a path below Contents/app
     * ("lib/x.jar") is a file or directory of the bundle, {@code jarNames} are the names of the
     * --jar files there.
     */
    public static ManifestClassPath check(List<JarFacts> jars, Predicate<String> inBundle, List<String> jarNames,
                                   boolean rewrite) {
        Map<Path, String> rewrites = new LinkedHashMap<>();
        List<String> absent = new ArrayList<>();
        for (JarFacts jar : jars) {
            List<String> kept = new ArrayList<>();
            boolean rewritten = false;
            for (String entry : jar.classPath().split("\\s+")) {
                if (entry.isEmpty()) {
                    continue;
                }
                String outside = outside(entry);
                if (outside == null) {
                    String inApp = Path.of("Contents/app").relativize(place(entry)).toString();
                    if (!inBundle.test(inApp)) {
                        absent.add(jar.file().getFileName() + ": " + entry);
                    }
                    kept.add(entry);
                    continue;
                }
                if (!rewrite) {
                    throw new BundleException(Options.JAR + " " + jar.file() + ": its manifest's Class-Path entry " + entry
                            + " leads out of the bundle, to " + outside + ", which the JVM loads on this machine"
                            + " and does not find on a Mac (" + Options.REWRITE_CLASS_PATH + " points it at the bundle's jar of"
                            + " that name, given with " + Options.JAR + ")");
                }
                if (jar.signed()) {
                    throw new BundleException(Options.REWRITE_CLASS_PATH + ": " + Options.JAR + " " + jar.file() + " is signed: its manifest's"
                            + " Class-Path (entry " + entry + ") cannot be rewritten without breaking the signature");
                }
                String name = fileName(entry);
                if (!jarNames.contains(name)) {
                    throw new BundleException(Options.REWRITE_CLASS_PATH + ": the Class-Path entry " + entry + " of " + Options.JAR + " " + jar.file()
                            + " names " + name + ", which no " + Options.JAR + " gives");
                }
                kept.add(name.replace("%", "%25").replace(" ", "%20"));
                rewritten = true;
            }
            if (rewritten) {
                rewrites.put(jar.file(), String.join(" ", kept));
            }
        }
        return new ManifestClassPath(Map.copyOf(rewrites), List.copyOf(absent));
    }

    /**
     * Copies the jar {@code from} to {@code to} with its manifest's Class-Path {@code classPath},
     * every other entry as it is, and the jar's modification time.
     */
    public static void rewrite(Path from, Path to, String classPath) {
        try (JarFile jar = new JarFile(from.toFile(), false)) {
            Manifest manifest = new Manifest(jar.getManifest());
            manifest.getMainAttributes().put(Attributes.Name.CLASS_PATH, classPath);
            try (JarOutputStream out = new JarOutputStream(Files.newOutputStream(to, StandardOpenOption.CREATE_NEW),
                    manifest)) {
                for (Enumeration<JarEntry> e = jar.entries(); e.hasMoreElements(); ) {
                    JarEntry entry = e.nextElement();
                    if (entry.getName().equalsIgnoreCase(JarFile.MANIFEST_NAME)) {
                        continue;
                    }
                    ZipEntry copy = new ZipEntry(entry);
                    copy.setCompressedSize(-1);
                    out.putNextEntry(copy);
                    try (InputStream in = jar.getInputStream(entry)) {
                        in.transferTo(out);
                    }
                    out.closeEntry();
                }
            }
            Files.setLastModifiedTime(to, Files.getLastModifiedTime(from));
        } catch (IOException e) {
            throw new BundleException("cannot rewrite the Class-Path of " + from + " into " + to + ": " + FileOps.reason(e));
        }
    }

    /** The informational line of the entries that name nothing, or null when there are none. */
    public String absentLine() {
        if (absent.isEmpty()) {
            return null;
        }
        return "Class-Path entries that name nothing in the bundle, which the JVM skips: " + String.join(", ", absent);
    }

    /**
     * Where an entry leads when it leaves Contents/app: an absolute path or URL as it is, a
     * relative one from the bundle's folder; null when it stays inside.
     */
    static String outside(String entry) {
        URI uri = uri(entry);
        if (uri == null || uri.isAbsolute() || entry.startsWith("/")) {
            return uri != null && "file".equals(uri.getScheme()) ? uri.getPath() : decoded(entry);
        }
        Path place = place(entry);
        if (place.startsWith("Contents/app")) {
            return null;
        }
        return place.startsWith("..") ? place + " beside the bundle" : place + " in the bundle, outside Contents/app";
    }

    /** A relative entry's place from the bundle's folder. */
    private static Path place(String entry) {
        return Path.of("Contents/app").resolve(decoded(entry)).normalize();
    }

    private static String fileName(String entry) {
        String path = decoded(entry);
        URI uri = uri(entry);
        if (uri != null && uri.getPath() != null) {
            path = uri.getPath();
        }
        return path.substring(path.lastIndexOf('/') + 1);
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
