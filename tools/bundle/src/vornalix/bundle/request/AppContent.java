// Files and directories an application ships beside its jars, each copied into Contents/app
// under its own name.
package vornalix.bundle.request;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.stream.Stream;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.dmg.ImageTree;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.files.Tree;
import vornalix.bundle.mac.BundleNames;
import vornalix.bundle.options.Options;

/**
 * The content given with --app-content, checked before anything is made. An item given through a
 * link is the file or directory the link names, under the link's name; links inside a directory
 * stay links.
 */
public final class AppContent {

    /** One item: the path as given, the file or directory it names, and its name in Contents/app. */
    public record Item(String given, Path source, String name) {}

    private final List<Item> items;

    private AppContent(List<Item> items) {
        this.items = List.copyOf(items);
    }

    public List<Item> items() {
        return items;
    }

    /**
     * Checks each path: it names a readable file or directory whose name is free in Contents/app,
     * where {@code names} holds what the tool puts there itself and the jars; no two items share
     * a name; a directory holds only files, directories and links, no two names a Mac takes for
     * one, and links that stay inside the bundle; no item holds {@code madeIn}, where the bundle
     * is built, which the copy would then copy into itself.
     */
    static AppContent check(List<String> given, BundleNames names, Path madeIn) {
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
            names.claim(name, Options.APP_CONTENT + " " + g, Options.APP_CONTENT + " " + g);
            items.add(new Item(g, source, name));
        }
        Map<String, Path> sources = new HashMap<>();
        items.forEach(item -> sources.put(item.name(), item.source()));
        for (Item item : items) {
            checkTree(item, sources);
        }
        return new AppContent(items);
    }

    /** Copies each item into {@code appDir}, times and modes kept; the copies, in order. */
    public List<Path> copyInto(Path appDir) {
        List<Path> copies = new ArrayList<>();
        for (Item item : items) {
            Path to = appDir.resolve(item.name());
            FileOps.copyTree(item.source(), to);
            copies.add(to);
        }
        return copies;
    }

    /** The most links one path may pass through, as a Mac's kernel allows. */
    private static final int MAX_LINKS = 32;

    // Everything inside must be readable and copyable, named as a Mac can name it, and every
    // link must lead to a place inside the bundle once copied: one leading elsewhere would point
    // into the user's machine (and a Mac's strict signature check refuses it).
    private static void checkTree(Item item, Map<String, Path> sources) {
        String given = item.given();
        Path source = item.source();
        try {
            Tree.walk(source, new Tree.Visitor() {
                @Override
                public void enter(Path dir, BasicFileAttributes a) throws IOException {
                    if (!Files.isReadable(dir) || !Files.isExecutable(dir)) {
                        throw fail(given, dir + ": not readable");
                    }
                    BundleNames names = new BundleNames(inBundle(item, dir) + "/");
                    try (Stream<Path> entries = Files.list(dir)) {
                        for (Path e : entries.sorted().toList()) {
                            names.claim(e.getFileName().toString(), Options.APP_CONTENT + " " + given, e.toString());
                        }
                    }
                }

                @Override
                public void entry(Path file, BasicFileAttributes a) throws IOException {
                    if (a.isSymbolicLink()) {
                        Path target = Files.readSymbolicLink(file);
                        String tooLong = ImageTree.linkTooLong(target.toString());
                        if (tooLong != null) {
                            throw fail(given, file + ": " + tooLong);
                        }
                        List<String> place = new ArrayList<>(List.of(inBundle(item, file.getParent()).split("/")));
                        Reached reached = follow(place, target.toString(), sources, 0);
                        if (reached.why() != null) {
                            throw fail(given, file + ": a link to " + target + ", " + reached.why());
                        }
                    } else if (!a.isRegularFile()) {
                        throw fail(given, file + ": not a file, a directory or a link");
                    } else if (!Files.isReadable(file)) {
                        throw fail(given, file + ": not readable");
                    }
                }

                @Override
                public void failed(Path file, IOException e) {
                    throw fail(given, file + ": " + FileOps.reason(e));
                }
            });
        } catch (IOException e) {
            throw fail(given, FileOps.reason(e));
        }
    }

    // Where a path of the item's tree is in the bundle: Contents/app/NAME/...
    private static String inBundle(Item item, Path path) {
        return "Contents/app/" + item.name() + (path.equals(item.source()) ? "" : "/" + item.source().relativize(path));
    }

    /** Where a link leads, as names from the bundle's top; or why it leaves the bundle. */
    private record Reached(List<String> at, String why) {}

    /**
     * Follows {@code target}, a link's text in the bundle directory {@code dir}, as the system
     * does: name by name, and through the links of the shipped content it meets, so that ".."
     * goes up from where a link led.
     */
    private static Reached follow(List<String> dir, String target, Map<String, Path> sources, int links)
            throws IOException {
        if (target.startsWith("/")) {
            return new Reached(null, "outside the bundle");
        }
        List<String> at = new ArrayList<>(dir);
        for (String part : target.split("/")) {
            if (part.isEmpty() || part.equals(".")) {
                continue;
            }
            if (part.equals("..")) {
                if (at.isEmpty()) {
                    return new Reached(null, "outside the bundle");
                }
                at.remove(at.size() - 1);
                continue;
            }
            at.add(part);
            Path shipped = shipped(at, sources);
            if (shipped != null && Files.isSymbolicLink(shipped)) {
                if (links >= MAX_LINKS) {
                    return new Reached(null, "through more than " + MAX_LINKS + " links");
                }
                Reached next = follow(at.subList(0, at.size() - 1), Files.readSymbolicLink(shipped).toString(),
                        sources, links + 1);
                if (next.why() != null) {
                    return next;
                }
                at = next.at();
            }
        }
        return new Reached(at, null);
    }

    // The source of a place in Contents/app/ITEM/...; null for the bundle's other places.
    private static Path shipped(List<String> at, Map<String, Path> sources) {
        if (at.size() < 3 || !at.get(0).equals("Contents") || !at.get(1).equals("app")) {
            return null;
        }
        Path source = sources.get(at.get(2));
        if (source == null) {
            return null;
        }
        for (String part : at.subList(3, at.size())) {
            source = source.resolve(part);
        }
        return source;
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
        return new BundleException(Options.APP_CONTENT + " " + given + ": " + why);
    }
}
