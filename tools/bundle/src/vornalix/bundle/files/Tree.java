// The one walk over a tree the tool reads or writes: links are entries of their own, never followed.
package vornalix.bundle.files;

import java.io.IOException;
import java.nio.file.FileVisitOption;
import java.nio.file.FileVisitResult;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.SimpleFileVisitor;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;

/**
 * A walk of {@code root} and everything below it, depth first: each directory before its entries
 * ({@link Visitor#enter}) and after them ({@link Visitor#leave}), every other entry (a file, a
 * link, anything else) once ({@link Visitor#entry}). A link, to a directory too, is an entry; what
 * it points at is not visited.
 */
public final class Tree {
    /** What a walk does; each step may throw, which ends the walk. */
    public interface Visitor {
        default void enter(Path dir, BasicFileAttributes attrs) throws IOException {}

        default void entry(Path path, BasicFileAttributes attrs) throws IOException {}

        /** After a directory's entries; {@code failure} is why they could not all be listed, or null. */
        default void leave(Path dir, IOException failure) throws IOException {
            if (failure != null) {
                throw failure;
            }
        }

        /** An entry whose attributes cannot be read. */
        default void failed(Path path, IOException failure) throws IOException {
            throw failure;
        }
    }

    private Tree() {}

    public static void walk(Path root, Visitor visitor) throws IOException {
        Files.walkFileTree(root, Set.<FileVisitOption>of(), Integer.MAX_VALUE, new SimpleFileVisitor<>() {
            @Override
            public FileVisitResult preVisitDirectory(Path dir, BasicFileAttributes attrs) throws IOException {
                visitor.enter(dir, attrs);
                return FileVisitResult.CONTINUE;
            }

            @Override
            public FileVisitResult visitFile(Path path, BasicFileAttributes attrs) throws IOException {
                visitor.entry(path, attrs);
                return FileVisitResult.CONTINUE;
            }

            @Override
            public FileVisitResult visitFileFailed(Path path, IOException failure) throws IOException {
                visitor.failed(path, failure);
                return FileVisitResult.CONTINUE;
            }

            @Override
            public FileVisitResult postVisitDirectory(Path dir, IOException failure) throws IOException {
                visitor.leave(dir, failure);
                return FileVisitResult.CONTINUE;
            }
        });
    }

    /** The regular files at or below {@code root}, sorted; links and what they reach are left out. */
    public static List<Path> files(Path root) throws IOException {
        List<Path> files = new ArrayList<>();
        walk(root, new Visitor() {
            @Override
            public void entry(Path path, BasicFileAttributes attrs) {
                if (attrs.isRegularFile()) {
                    files.add(path);
                }
            }
        });
        files.sort(null);
        return files;
    }

    /** The links at or below {@code root}, in the order of the walk. */
    public static List<Path> links(Path root) throws IOException {
        List<Path> links = new ArrayList<>();
        walk(root, new Visitor() {
            @Override
            public void entry(Path path, BasicFileAttributes attrs) {
                if (attrs.isSymbolicLink()) {
                    links.add(path);
                }
            }
        });
        return links;
    }
}
