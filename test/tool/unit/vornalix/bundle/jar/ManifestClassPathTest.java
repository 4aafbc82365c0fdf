// Unit checks of a jar's manifest Class-Path followed as the JVM follows it here: which jars the
// bundle ships, the entries its copies get, what is dropped or skipped, and the one line that
// refuses what would change what the bundle loads.
package vornalix.bundle.jar;

import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.jar.Attributes;
import java.util.jar.JarOutputStream;
import java.util.jar.Manifest;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.TempDir;

final class ManifestClassPathTest {
    public static void main(String[] args) throws Exception {
        try (TempDir t = new TempDir()) {
            // jars/app.jar -> mid.jar beside it -> /shared/lib.jar, /absent.jar;
            // jars/app.jar -> extras/opt.jar (nothing anywhere) and app-content data/x.jar.
            Path shared = jar(t.resolve("shared/lib.jar"), "");
            Path mid = jar(t.resolve("jars/mid.jar"), shared + " " + t.resolve("absent.jar"));
            Path app = jar(t.resolve("jars/app.jar"), "mid.jar extras/opt.jar data/x.jar");
            Files.createSymbolicLink(t.resolve("jars/link.jar"), shared);

            record Case(String name, List<Path> given, boolean follow, Map<String, String> rewrites,
                    List<String> reached, List<String> notices) {}
            for (Case c : List.of(
                    new Case("followed: the chain shipped, the absent entries dropped", List.of(app), true,
                            Map.of("app.jar", "mid.jar data/x.jar", "mid.jar", "lib.jar"),
                            List.of("mid.jar", "lib.jar"),
                            List.of("Class-Path: the bundle ships the jars the manifests reach: mid.jar (" + mid
                                            + "), lib.jar (" + shared + ")",
                                    "Class-Path: dropped the entries that name nothing here or in the bundle:"
                                            + " app.jar: extras/opt.jar, mid.jar: " + t.resolve("absent.jar"))),
                    new Case("a --jar is the file an entry reaches, through a link too: not shipped twice",
                            List.of(app, t.resolve("jars/link.jar")), true,
                            Map.of("app.jar", "mid.jar data/x.jar", "mid.jar", "link.jar"),
                            List.of("mid.jar"),
                            List.of("Class-Path: the bundle ships the jars the manifests reach: mid.jar (" + mid + ")",
                                    "Class-Path: dropped the entries that name nothing here or in the bundle:"
                                            + " app.jar: extras/opt.jar, mid.jar: " + t.resolve("absent.jar"))),
                    new Case("given as --jar, nothing else reached: only what names nothing, skipped",
                            List.of(app, mid, shared), false, Map.of(), List.of(),
                            List.of("Class-Path entries that name nothing here or in the bundle, which the JVM skips:"
                                    + " app.jar: extras/opt.jar, mid.jar: " + t.resolve("absent.jar"))))) {
                Check.run(c.name(), () -> {
                    ManifestClassPath cp = check(c.given(), c.follow());
                    Map<String, String> rewrites = new java.util.TreeMap<>();
                    cp.rewrites().forEach((file, entries) -> rewrites.put(file.getFileName().toString(), entries));
                    Check.eq(new java.util.TreeMap<>(c.rewrites()), rewrites, c.name() + ": rewrites");
                    Check.eq(c.reached(), cp.reached().stream().map(ManifestClassPath.Reached::name).toList(),
                            c.name() + ": reached");
                    Check.eq(c.notices(), cp.notices(), c.name() + ": notices");
                });
            }

            // Without the option, one line lists every entry that would change what the bundle loads.
            Check.fails(BundleException.class, "Class-Path entries of the jars' manifests name what java loads here"
                    + " and the bundle lacks: app.jar: mid.jar (" + mid + "), mid.jar: " + shared
                    + "; --rewrite-class-path ships each jar they reach and points the manifests at it",
                    "unfollowed", () -> check(List.of(app), false));
            // A jar reached under the name of another --jar clashes, as any two files of one name do.
            Path other = jar(t.resolve("other/lib.jar"), "");
            Check.fails(BundleException.class, "--rewrite-class-path: the Class-Path entry " + shared + " of " + mid
                    + ": lib.jar would also be the jar " + other, "a clash",
                    () -> check(List.of(app, other), true));
            // A signed jar keeps its manifest: what needs a rewrite is refused.
            Path signed = jar(t.resolve("signed/app.jar"), shared.toString());
            Check.fails(BundleException.class, "is signed: its manifest's Class-Path (entry " + shared
                    + ") cannot be rewritten", "signed", () -> ManifestClassPath.check("--rewrite-class-path",
                            List.of(facts(signed, true)), (w, f) -> facts(f, false), p -> false,
                            names(), true));

            // The copy of a jar with its Class-Path rewritten is the same bytes every time: its
            // manifest keeps the time of the jar's own, not the run's.
            Path one = t.resolve("one.jar");
            Path two = t.resolve("two.jar");
            ManifestClassPath.rewrite(app, one, "mid.jar");
            ManifestClassPath.rewrite(app, two, "mid.jar");
            Check.isTrue(java.util.Arrays.equals(Files.readAllBytes(one), Files.readAllBytes(two)), "the same bytes");
            try (java.util.jar.JarFile j = new java.util.jar.JarFile(one.toFile())) {
                Check.eq("mid.jar", j.getManifest().getMainAttributes().getValue("Class-Path"), "rewritten entry");
                Check.eq(TIME, j.getEntry(java.util.jar.JarFile.MANIFEST_NAME).getTime(), "the manifest's time");
                Check.eq(List.of("META-INF/MANIFEST.MF", "p/"), j.stream().map(java.util.zip.ZipEntry::getName).toList(),
                        "the entries, the manifest first");
            }
        }
        Check.done();
    }

    /** The check of the --jar files {@code given}, Contents/app having data/x.jar of its own. */
    private static ManifestClassPath check(List<Path> given, boolean follow) {
        ManifestClassPath.Names names = names();
        List<JarFacts> jars = new ArrayList<>();
        for (Path g : given) {
            jars.add(facts(g, false));
            names.claim(g.getFileName().toString(), "--jar " + g, "the jar " + g);
        }
        List<String> inApp = new ArrayList<>(List.of("data", "data/x.jar"));
        given.forEach(g -> inApp.add(g.getFileName().toString()));
        return ManifestClassPath.check("--rewrite-class-path", jars, (what, file) -> facts(file, false), inApp::contains, names, follow);
    }

    /** The names of Contents/app, each taken once. */
    private static ManifestClassPath.Names names() {
        Map<String, String> taken = new java.util.HashMap<>();
        return (name, claimant, what) -> {
            String earlier = taken.putIfAbsent(name, what);
            if (earlier != null) {
                throw new BundleException(claimant + ": " + name + " would also be " + earlier);
            }
        };
    }

    private static JarFacts facts(Path jar, boolean signed) {
        JarFacts read = JarFacts.read("--jar", jar, 25);
        return new JarFacts(read.option(), jar, read.mainClass(), read.classes(), read.newestClass(), read.newestMajor(),
                read.classPath(), read.startAttributes(), signed);
    }

    /** When the jars' entries were made. */
    private static final long TIME = java.time.Instant.parse("2001-02-03T04:05:06Z").toEpochMilli();

    /** An empty jar whose manifest's Class-Path is {@code classPath} ("" for none), made at {@link #TIME}. */
    private static Path jar(Path file, String classPath) throws Exception {
        Files.createDirectories(file.getParent());
        Manifest m = new Manifest();
        m.getMainAttributes().put(Attributes.Name.MANIFEST_VERSION, "1.0");
        if (!classPath.isEmpty()) {
            m.getMainAttributes().put(Attributes.Name.CLASS_PATH, classPath);
        }
        try (OutputStream out = Files.newOutputStream(file); JarOutputStream j = new JarOutputStream(out)) {
            for (String name : List.of(java.util.jar.JarFile.MANIFEST_NAME, "p/")) {
                java.util.zip.ZipEntry e = new java.util.zip.ZipEntry(name);
                e.setTime(TIME);
                j.putNextEntry(e);
                if (!name.endsWith("/")) {
                    m.write(j);
                }
                j.closeEntry();
            }
        }
        return file;
    }
}
