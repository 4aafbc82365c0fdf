// Runtimes jlink made, kept in the user's cache directory between runs, under a key of everything
// that decides their bytes: a rebuild copies the runtime instead of linking it again.
package vornalix.bundle.runtime;

import java.io.IOException;
import java.io.InputStream;
import java.net.URISyntaxException;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.FileTime;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.security.SecureRandom;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.HexFormat;
import java.util.List;
import java.util.Map;
import java.util.stream.Stream;
import vornalix.bundle.base.BuildFacts;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Output;
import vornalix.bundle.files.FileOps;

/**
 * The cache at {@code dir}: one directory per runtime, named by its key, each the complete home
 * of a runtime, put there by one rename of a copy made beside it; so a run sees an entry whole or
 * not at all, and two runs keeping the same runtime leave one. Each use dates the entry; beyond
 * {@link #MOST} entries the least recently used go. Deleting the directory, or any entry, at any
 * time costs only a jlink run: an entry that vanishes while it is copied is linked anew.
 */
public record RuntimeCache(Path dir) {
    /** Entries kept: a runtime is 40 to 200 MB, and most applications share few module sets. */
    static final int MOST = 8;
    /** What a run copies an entry to before its rename; another run's is removed after a day. */
    private static final String PART = ".part-";
    private static final long STALE_PART_MILLIS = 24L * 3600 * 1000;
    /** Changed when an entry's layout or what its key holds changes. */
    private static final String FORMAT = "runtime cache 1";

    /**
     * The cache of this user: under $XDG_CACHE_HOME when it is an absolute path, else the
     * system's place for caches in the home; null when there is no home.
     */
    public static RuntimeCache of(Map<String, String> env, String osName) {
        String xdg = env.get("XDG_CACHE_HOME");
        Path base;
        if (xdg != null && Path.of(xdg).isAbsolute()) {
            base = Path.of(xdg);
        } else {
            String home = env.get("HOME");
            if (home == null || !Path.of(home).isAbsolute()) {
                return null;
            }
            base = osName.startsWith("Mac") ? Path.of(home, "Library", "Caches") : Path.of(home, ".cache");
        }
        return new RuntimeCache(base.resolve(BuildFacts.PROGRAM).resolve("runtimes"));
    }

    /**
     * The key of a runtime linked from {@code jdk} by jlink with {@code linkArgs} (without its
     * output), its base archives dumped with {@code dumpOptions}, by this tool: a hash of those,
     * of the JDK's identity (its place, release file and the modules jlink reads) and of the tool.
     */
    public String key(Path jdk, List<String> linkArgs, List<String> dumpOptions) {
        return key(jdk, null, linkArgs, dumpOptions);
    }

    /** The same for a runtime linked from the modules of {@code jmods} (null: the JDK's own). */
    public String key(Path jdk, Path jmods, List<String> linkArgs, List<String> dumpOptions) {
        return key(jdk, jmods, linkArgs, dumpOptions, List.of());
    }

    /**
     * The same for a runtime that also holds the modules of {@code moduleJars}, by their bytes:
     * jlink's options name only where they are.
     */
    public String key(Path jdk, Path jmods, List<String> linkArgs, List<String> dumpOptions, List<Path> moduleJars) {
        MessageDigest d = sha256();
        List<String> facts = new ArrayList<>(List.of(FORMAT, "jdk " + realPath(jdk)));
        facts.add("link " + String.join("\u0000", linkArgs));
        for (Path j : moduleJars) {
            facts.add("module jar " + contentHash(j));
        }
        facts.add("dump " + String.join("\u0000", dumpOptions));
        for (String where : List.of("release", "lib/modules", "bin/jlink", "lib/server/libjvm.so",
                "lib/server/libjvm.dylib")) {
            facts.add(where + " " + stamp(jdk.resolve(where)));
        }
        for (Path dir : jmods == null ? List.of(jdk.resolve("jmods")) : List.of(jdk.resolve("jmods"), jmods)) {
            facts.add("modules of " + realPath(dir));
            if (Files.isDirectory(dir)) {
                try (Stream<Path> files = Files.list(dir)) {
                    files.sorted().forEach(f -> facts.add("jmods " + f.getFileName() + " " + stamp(f)));
                } catch (IOException e) {
                    facts.add("jmods unreadable");
                }
            }
        }
        facts.add("tool " + toolStamp());
        for (String f : facts) {
            d.update(f.getBytes(StandardCharsets.UTF_8));
            d.update((byte) '\n');
        }
        d.update(fileBytes(jdk.resolve("release")));
        return HexFormat.of().formatHex(d.digest(), 0, 20);
    }

    /**
     * Copies the runtime of {@code key} to {@code home}, which must not exist; false when the
     * cache has none or it could not be copied whole (then nothing is at {@code home}).
     */
    public boolean copyTo(String key, Path home) {
        Path entry = dir.resolve(key);
        if (!Files.isDirectory(entry, LinkOption.NOFOLLOW_LINKS)) {
            return false;
        }
        try {
            Files.setLastModifiedTime(entry, FileTime.fromMillis(System.currentTimeMillis()));
            FileOps.copyTree(entry, home, within(entry));
            return true;
        } catch (IOException | RuntimeException e) {
            FileOps.deleteTree(home);
            return false;
        }
    }

    /**
     * Keeps a copy of the runtime at {@code home} under {@code key}, then removes the least
     * recently used entries beyond {@link #MOST}. A cache that cannot be written is said in a
     * line and is no failure of the run.
     */
    public void keep(String key, Path home, Output output) {
        Path part = dir.resolve(PART + HexFormat.of().formatHex(random(8)));
        try {
            Files.createDirectories(dir);
            FileOps.copyTree(home, part, within(home));
            try {
                Files.move(part, dir.resolve(key), StandardCopyOption.ATOMIC_MOVE);
            } catch (IOException e) {
                // Another run kept the same runtime first.
                if (!Files.isDirectory(dir.resolve(key), LinkOption.NOFOLLOW_LINKS)) {
                    throw e;
                }
            }
            prune(key);
        } catch (IOException | BundleException e) {
            output.say("the runtime is not kept in the cache " + dir + ": "
                    + (e instanceof IOException io ? FileOps.reason(io, dir) : e.getMessage()));
        } finally {
            FileOps.deleteTree(part);
        }
    }

    /**
     * A link's target, kept only when it is relative and leads to a place inside {@code root}:
     * an entry is never a way to something outside it, in the bundle or in the cache.
     */
    private static FileOps.LinkTarget within(Path root) {
        return link -> {
            Path target = Files.readSymbolicLink(link);
            if (target.isAbsolute() || !link.getParent().resolve(target).normalize().startsWith(root.normalize())) {
                throw new IOException(link + " is a link leading out of " + root);
            }
            return target;
        };
    }

    /** The entries beyond the most recently used {@link #MOST}, and copies left for a day. */
    private void prune(String kept) throws IOException {
        List<Path> entries = new ArrayList<>();
        long now = System.currentTimeMillis();
        try (DirectoryStream<Path> all = Files.newDirectoryStream(dir)) {
            for (Path p : all) {
                String name = p.getFileName().toString();
                BasicFileAttributes a = Files.readAttributes(p, BasicFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
                if (name.startsWith(PART)) {
                    if (now - a.lastModifiedTime().toMillis() > STALE_PART_MILLIS) {
                        FileOps.deleteTree(p);
                    }
                } else if (a.isDirectory() && name.matches("[0-9a-f]{40}") && !name.equals(kept)) {
                    entries.add(p);
                }
            }
        }
        entries.sort(Comparator.comparing(RuntimeCache::usedMillis).reversed());
        for (Path p : entries.subList(Math.min(entries.size(), MOST - 1), entries.size())) {
            // Renamed first, so that no run takes a half-removed entry for a whole one.
            Path gone = dir.resolve(PART + HexFormat.of().formatHex(random(8)));
            try {
                Files.move(p, gone, StandardCopyOption.ATOMIC_MOVE);
            } catch (IOException e) {
                continue;  // removed by another run meanwhile
            }
            FileOps.deleteTree(gone);
        }
    }

    private static long usedMillis(Path entry) {
        try {
            return Files.getLastModifiedTime(entry, LinkOption.NOFOLLOW_LINKS).toMillis();
        } catch (IOException e) {
            return 0;
        }
    }

    /** A file's size and modification time, or that it is not there. */
    private static String stamp(Path file) {
        try {
            BasicFileAttributes a = Files.readAttributes(file, BasicFileAttributes.class);
            return a.size() + " " + a.lastModifiedTime().toMillis();
        } catch (IOException e) {
            return "none";
        }
    }

    /** The tool's own code, whose jlink options and archive dumps decide the runtime's bytes too. */
    private static String toolStamp() {
        try {
            Path code = Path.of(RuntimeCache.class.getProtectionDomain().getCodeSource().getLocation().toURI());
            if (Files.isRegularFile(code)) {
                return HexFormat.of().formatHex(sha256().digest(Files.readAllBytes(code)));
            }
            return "classes " + realPath(code);
        } catch (IOException | URISyntaxException | RuntimeException e) {
            return "unknown " + System.nanoTime();
        }
    }

    /** The SHA-256 of a file's bytes; unreadable, a value no other run has, so no entry matches. */
    private static String contentHash(Path file) {
        MessageDigest d = sha256();
        byte[] buffer = new byte[1 << 16];
        try (InputStream in = Files.newInputStream(file)) {
            for (int n; (n = in.read(buffer)) > 0; ) {
                d.update(buffer, 0, n);
            }
            return HexFormat.of().formatHex(d.digest());
        } catch (IOException e) {
            return "unreadable " + System.nanoTime() + " " + HexFormat.of().formatHex(random(8));
        }
    }

    private static String realPath(Path p) {
        try {
            return p.toRealPath().toString();
        } catch (IOException e) {
            return p.toAbsolutePath().toString();
        }
    }

    private static byte[] fileBytes(Path file) {
        try (InputStream in = Files.newInputStream(file)) {
            return in.readNBytes(1 << 20);
        } catch (IOException e) {
            return new byte[0];
        }
    }

    private static MessageDigest sha256() {
        try {
            return MessageDigest.getInstance("SHA-256");
        } catch (NoSuchAlgorithmException e) {
            throw new IllegalStateException(e);
        }
    }

    private static byte[] random(int n) {
        byte[] b = new byte[n];
        new SecureRandom().nextBytes(b);
        return b;
    }
}
