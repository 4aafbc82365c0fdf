// Files and directories an application ships beside its jars, each copied into Contents/app
// under its own name.
package vornalix.bundle;

import java.io.IOException;
import java.nio.file.FileVisitResult;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.SimpleFileVisitor;
import java.nio.file.attribute.BasicFileAttributes;
import java.text.Normalizer;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;

/**
 * The content given with --app-content, checked before anything is made. An item given through a
 * link is the file or directory the link names, under the link's name; links inside a directory
 * stay links.
 */
final class AppContent {
    static final String OPTION = "--app-content";

    /** One item: the path as given, the file or directory it names, and its name in Contents/app. */
    record Item(String given, Path source, String name) {}

    private final List<Item> items;

    private AppContent(List<Item> items) {
        this.items = List.copyOf(items);
    }

    List<Item> items() {
        return items;
    }

    /**
     * Checks each path: it names a readable file or directory whose name is free in Contents/app,
     * where {@code taken} maps what the tool puts there itself to what it is ("the
     * configuration"); no two items share a name; a directory holds only files, directories and
     * links that stay inside the bundle; no item holds {@code madeIn}, where the bundle is built,
     * which the copy would then copy into itself. Names are compared as a Mac's file system
     * compares them: case and Unicode normalisation aside.
     */
    static AppContent check(List<String> given, Map<String, String> taken, Path madeIn) {
        Map<String, String> owners = new HashMap<>();
        Map<String, String> spelled = new HashMap<>();
        taken.forEach((name, what) -> {
            owners.put(key(name), what);
            spelled.put(key(name), name);
        });
        Path made = realPath(madeIn);
        List<Item> items = new ArrayList<>();
        for (String g : given) {
            Path path = Path.of(g);
            Path fileName = path.getFileName();
            String name = fileName == null ? "" : fileName.toString();
            if (name.isEmpty() || name.equals(".") || name.equals("..")) {
                throw fail(g, "give a file or directory by its own name");
            }
            if (!Files.exists(path)) {
                throw fail(g, Files.exists(path, LinkOption.NOFOLLOW_LINKS)
                        ? "a link to nothing" : "no such file or directory");
            }
            Path source = realPath(path);
            if (made.startsWith(source)) {
                throw fail(g, "holds " + madeIn + ", where the bundle is made");
            }
            String owner = owners.putIfAbsent(key(name), OPTION + " " + g);
            if (owner != null) {
                String other = spelled.get(key(name));
                throw fail(g, "Contents/app/" + name + " would also be " + owner
                        + (other.equals(name) ? "" : " (" + other + ": a Mac's file names ignore case)"));
            }
            spelled.put(key(name), name);
            checkTree(g, source, name);
            items.add(new Item(g, source, name));
        }
        return new AppContent(items);
    }

    /** Copies each item into {@code appDir}, times and modes kept; the copies, in order. */
    List<Path> copyInto(Path appDir) {
        List<Path> copies = new ArrayList<>();
        for (Item item : items) {
            Path to = appDir.resolve(item.name());
            FileOps.copyTree(item.source(), to);
            copies.add(to);
        }
        return copies;
    }

    // Everything inside must be readable and copyable, and every link must lead to a place
    // inside the bundle once copied: one leading elsewhere would point into the user's machine
    // (and a Mac's strict signature check refuses it).
    private static void checkTree(String given, Path source, String name) {
        Path inBundle = Path.of("Contents", "app", name);
        try {
            Files.walkFileTree(source, new SimpleFileVisitor<>() {
                @Override
                public FileVisitResult preVisitDirectory(Path dir, BasicFileAttributes a) {
                    if (!Files.isReadable(dir) || !Files.isExecutable(dir)) {
                        throw fail(given, dir + ": not readable");
                    }
                    return FileVisitResult.CONTINUE;
                }

                @Override
                public FileVisitResult visitFile(Path file, BasicFileAttributes a) throws IOException {
                    if (a.isSymbolicLink()) {
                        Path target = Files.readSymbolicLink(file);
                        Path place = inBundle.resolve(source.relativize(file).toString()).getParent();
                        Path reached = place.resolve(target).normalize();
                        if (target.isAbsolute() || reached.startsWith("..")) {
                            throw fail(given, file + ": a link to " + target + ", outside the bundle");
                        }
                    } else if (!a.isRegularFile()) {
                        throw fail(given, file + ": not a file, a directory or a link");
                    } else if (!Files.isReadable(file)) {
                        throw fail(given, file + ": not readable");
                    }
                    return FileVisitResult.CONTINUE;
                }

                @Override
                public FileVisitResult visitFileFailed(Path file, IOException e) {
                    throw fail(given, file + ": " + FileOps.reason(e));
                }
            });
        } catch (IOException e) {
            throw fail(given, FileOps.reason(e));
        }
    }

    private static String key(String name) {
        return Normalizer.normalize(name, Normalizer.Form.NFC).toLowerCase(Locale.ROOT);
    }

    // The path with every link resolved; for a path not made yet, its nearest existing ancestor's.
    private static Path realPath(Path path) {
        Path absolute = path.toAbsolutePath().normalize();
        for (Path p = absolute; p != null; p = p.getParent()) {
            try {
                return p.toRealPath().resolve(p.relativize(absolute).toString());
            } catch (IOException e) {
                // Not there (yet): try its parent.
            }
        }
        return absolute;
    }

    private static BundleException fail(String given, String why) {
        return new BundleException(OPTION + " " + given + ": " + why);
    }
}
