// Checks of the cache of linked runtimes: what its key depends on, entries kept and copied whole,
// the bound on their number, and a cache that cannot be written.
package vornalix.bundle.runtime;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.List;
import java.util.Map;
import java.util.stream.Stream;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.Said;
import vornalix.bundle.testing.TempDir;

final class RuntimeCacheTest {
    private RuntimeCacheTest() {}

    public static void main(String[] args) throws Exception {
        try (TempDir t = new TempDir()) {
            Path jdk = t.resolve("jdk");
            Files.createDirectories(jdk.resolve("lib"));
            Files.writeString(jdk.resolve("release"), "JAVA_VERSION=\"25.0.3\"\n");
            Files.writeString(jdk.resolve("lib/modules"), "modules");
            RuntimeCache cache = new RuntimeCache(t.resolve("cache/runtimes"));
            List<String> link = List.of("--add-modules", "java.base", "--strip-debug");
            List<String> dump = List.of("default");
            String key = cache.key(jdk, link, dump);
            Check.eq(key, cache.key(jdk, link, dump), "the same inputs, the same key");
            Check.isTrue(!key.equals(cache.key(jdk, List.of("--add-modules", "java.base"), dump)), "jlink's options");
            Check.isTrue(!key.equals(cache.key(jdk, link, List.of("default", "-XX:-UseCompressedOops"))), "the dumps");
            Path jmods = t.resolve("mac-jmods");
            Files.createDirectories(jmods);
            Files.writeString(jmods.resolve("java.base.jmod"), "jmod");
            String fromJmods = cache.key(jdk, jmods, link, dump);
            Check.isTrue(!key.equals(fromJmods), "another system's jmods");
            Files.writeString(jmods.resolve("java.base.jmod"), "another jmod");
            Check.isTrue(!fromJmods.equals(cache.key(jdk, jmods, link, dump)), "the jmods changed");
            // The application's modules linked in: by their bytes, not only by where they are.
            Path appJar = t.resolve("app.jar");
            Files.writeString(appJar, "module jar");
            String withApp = cache.key(jdk, null, link, dump, List.of(appJar));
            Check.isTrue(!key.equals(withApp), "the application's modules");
            Check.eq(withApp, cache.key(jdk, null, link, dump, List.of(appJar)), "the same module jar");
            Files.writeString(appJar, "module jaR");
            Check.isTrue(!withApp.equals(cache.key(jdk, null, link, dump, List.of(appJar))), "the module jar changed");
            Files.setLastModifiedTime(jdk.resolve("lib/modules"), FileTime.fromMillis(0));
            Check.isTrue(!key.equals(cache.key(jdk, link, dump)), "the JDK's modules changed");
            key = cache.key(jdk, link, dump);
            Files.writeString(jdk.resolve("release"), "JAVA_VERSION=\"25.0.4\"\n");
            Check.isTrue(!key.equals(cache.key(jdk, link, dump)), "the JDK's release");

            // A runtime kept, with a link, and copied out whole; none for an unknown key.
            Path home = t.resolve("home");
            Files.createDirectories(home.resolve("lib/server"));
            Files.writeString(home.resolve("lib/server/classes.jsa"), "archive");
            Files.createSymbolicLink(home.resolve("lib/libjli.dylib"), Path.of("libjli.so"));
            Said said = new Said();
            cache.keep(key, home, said.output);
            cache.keep(key, home, said.output);
            Check.eq(List.of(), said.lines(), "kept twice, quietly");
            Path copy = t.resolve("copy");
            Check.isTrue(cache.copyTo(key, copy), "the kept runtime is found");
            Check.eq("archive", Files.readString(copy.resolve("lib/server/classes.jsa")), "its file");
            Check.eq(Path.of("libjli.so"), Files.readSymbolicLink(copy.resolve("lib/libjli.dylib")), "its link");
            Check.isTrue(!cache.copyTo("0".repeat(40), t.resolve("none")), "an unknown key");
            Check.isTrue(!Files.exists(t.resolve("none")), "nothing copied for it");
            // An entry with a link leading out of it, put there by anyone: never copied, linked anew.
            for (Path out : List.of(Path.of("/etc/passwd"), Path.of("../../../outside"))) {
                Path entry = cache.dir().resolve(key);
                Files.deleteIfExists(entry.resolve("lib/out"));
                Files.createSymbolicLink(entry.resolve("lib/out"), out);
                Path taken = t.resolve("taken");
                Check.isTrue(!cache.copyTo(key, taken), "an entry with a link to " + out);
                Check.isTrue(!Files.exists(taken, java.nio.file.LinkOption.NOFOLLOW_LINKS), "nothing copied of it");
            }
            Files.delete(cache.dir().resolve(key).resolve("lib/out"));

            // At most MOST entries, the least recently used going first; no copy left behind.
            cache = new RuntimeCache(t.resolve("bounded"));
            for (int i = 0; i < RuntimeCache.MOST; i++) {
                cache.keep(String.format("%040x", i), home, said.output);
                Files.setLastModifiedTime(cache.dir().resolve(String.format("%040x", i)), FileTime.fromMillis(1000L * i));
            }
            cache.copyTo(String.format("%040x", 0), t.resolve("used"));
            cache.keep(String.format("%040x", 99), home, said.output);
            List<String> left;
            try (Stream<Path> s = Files.list(cache.dir())) {
                left = s.map(p -> p.getFileName().toString()).sorted().toList();
            }
            Check.eq(RuntimeCache.MOST, left.size(), "entries kept: " + left);
            Check.isTrue(left.contains(String.format("%040x", 0)), "the entry just used stays");
            Check.isTrue(left.contains(String.format("%040x", 99)), "the entry just kept stays");
            Check.isTrue(!left.contains(String.format("%040x", 1)), "the least recently used goes");

            // A cache that cannot be written: one line, and the run goes on.
            Path locked = t.resolve("locked");
            Files.createDirectories(locked);
            Files.setPosixFilePermissions(locked, PosixFilePermissions.fromString("r-x------"));
            if (!Files.isWritable(locked)) {
                new RuntimeCache(locked.resolve("runtimes")).keep(key, home, said.output);
                Check.isTrue(said.lines().size() == 1 && said.lines().get(0).startsWith(
                        "the runtime is not kept in the cache " + locked.resolve("runtimes") + ": "), "" + said.lines());
            }

            // The user's cache directory: XDG's when absolute, else the system's place in the home.
            Check.eq(Path.of("/x/cache/vornalix-bundle/runtimes"),
                    RuntimeCache.of(Map.of("XDG_CACHE_HOME", "/x/cache", "HOME", "/h"), "Linux").dir(), "XDG");
            Check.eq(Path.of("/h/.cache/vornalix-bundle/runtimes"),
                    RuntimeCache.of(Map.of("XDG_CACHE_HOME", "rel", "HOME", "/h"), "Linux").dir(), "relative XDG");
            Check.eq(Path.of("/h/Library/Caches/vornalix-bundle/runtimes"),
                    RuntimeCache.of(Map.of("HOME", "/h"), "Mac OS X").dir(), "a Mac");
            Check.eq(null, RuntimeCache.of(Map.of(), "Linux"), "no home");
        }
        Check.done();
    }
}
