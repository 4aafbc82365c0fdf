// The file operations a workspace places, rolls back and recovers with: the real ones, or a
// test's that fail a chosen call.
package vornalix.bundle.place;

import java.io.IOException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.ArrayList;
import java.util.List;
import vornalix.bundle.files.FileOps;

/**
 * What {@link Workspace} does to the file system once a bundle is made. Each operation either
 * does all it says or throws a {@link BundleException} that says why, having done nothing.
 */
public interface PlacingFiles {
    /** Renames {@code from} to {@code to} in one file system, never replacing what is there. */
    void move(Path from, Path to);

    /** Puts a file at {@code target} in one step, replacing a file there only when {@code replace}. */
    void place(Path staged, Path target, boolean replace);

    /** A hard link {@code link} to the file {@code existing}; false when the file system makes none. */
    boolean link(Path existing, Path link);

    /** Removes a file, a link or a tree, links not followed; quiet when nothing is there. */
    void delete(Path path);

    /**
     * What identifies the file or directory at {@code path} (links not followed) for as long as
     * it exists, whatever is renamed around it; null when nothing is there.
     */
    Object identity(Path path);

    default boolean exists(Path path) {
        return identity(path) != null;
    }

    /** The entries of a directory whose names start with {@code prefix}; none when it cannot be read. */
    List<Path> list(Path dir, String prefix);

    /** The file system itself. */
    PlacingFiles REAL = new PlacingFiles() {
        @Override
        public void move(Path from, Path to) {
            FileOps.moveNoReplace(from, to);
        }

        @Override
        public void place(Path staged, Path target, boolean replace) {
            FileOps.placeFile(staged, target, replace);
        }

        @Override
        public boolean link(Path existing, Path link) {
            try {
                Files.createLink(link, existing);
                return true;
            } catch (UnsupportedOperationException | IOException e) {
                return false;
            }
        }

        @Override
        public void delete(Path path) {
            FileOps.deleteTree(path);
        }

        @Override
        public Object identity(Path path) {
            try {
                BasicFileAttributes a = Files.readAttributes(path, BasicFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
                return a.fileKey() != null ? a.fileKey() : a.creationTime();
            } catch (IOException e) {
                return null;
            }
        }

        @Override
        public List<Path> list(Path dir, String prefix) {
            List<Path> found = new ArrayList<>();
            try (DirectoryStream<Path> s = Files.newDirectoryStream(dir, p -> p.getFileName().toString().startsWith(prefix))) {
                s.forEach(found::add);
            } catch (IOException e) {
                // Nothing to list.
            }
            return found;
        }
    };
}
