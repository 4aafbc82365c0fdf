// File operations the bundle needs: copies that keep times, modes and links, removal of trees
// without following links, and a move that never replaces what is at its target.
package vornalix.bundle;

import java.io.IOException;
import java.nio.file.DirectoryNotEmptyException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileVisitResult;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.SimpleFileVisitor;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.FileTime;
import java.util.ArrayList;
import java.util.List;

final class FileOps {
    private FileOps() {}

    /**
     * A copy of a file with its modification time and mode, which archives check; a link given
     * as the file is followed (packagers' jars are often links into a shared directory).
     */
    static void copyFile(Path from, Path to) {
        try {
            Files.copy(from, to, StandardCopyOption.COPY_ATTRIBUTES);
        } catch (IOException e) {
            throw new BundleException("cannot copy " + from + " to " + to + ": " + reason(e));
        }
    }

    /**
     * A copy of a tree: links stay links, files and directories keep their times and modes. A
     * directory gets its mode once filled, so that a read-only one can be filled.
     */
    static void copyTree(Path from, Path to) {
        try {
            copyTree(from, to, Files::readSymbolicLink);
        } catch (IOException e) {
            throw new BundleException("cannot copy " + from + " to " + to + ": " + reason(e));
        }
    }

    /** What a link of a copied tree points at in the copy. */
    @FunctionalInterface
    interface LinkTarget {
        Path of(Path link) throws IOException;
    }

    /** {@link #copyTree(Path, Path)} with each link's target in the copy given by {@code links}. */
    static void copyTree(Path from, Path to, LinkTarget links) throws IOException {
        List<Path[]> dirs = new ArrayList<>();
        Files.walkFileTree(from, new SimpleFileVisitor<>() {
            @Override
            public FileVisitResult preVisitDirectory(Path dir, BasicFileAttributes a) throws IOException {
                Path target = to.resolve(from.relativize(dir).toString());
                Files.createDirectory(target);
                dirs.add(new Path[] {dir, target});
                return FileVisitResult.CONTINUE;
            }

            @Override
            public FileVisitResult visitFile(Path file, BasicFileAttributes a) throws IOException {
                Path target = to.resolve(from.relativize(file).toString());
                if (a.isSymbolicLink()) {
                    Files.createSymbolicLink(target, links.of(file));
                    return FileVisitResult.CONTINUE;
                }
                Files.copy(file, target, StandardCopyOption.COPY_ATTRIBUTES, LinkOption.NOFOLLOW_LINKS);
                if (a.isRegularFile()) {
                    // The copy may have kept the time to the microsecond only.
                    Files.setLastModifiedTime(target, a.lastModifiedTime());
                }
                return FileVisitResult.CONTINUE;
            }
        });
        // Filling a directory changed its time: set it again, deepest first.
        for (int i = dirs.size() - 1; i >= 0; i--) {
            Path dir = dirs.get(i)[0];
            Path target = dirs.get(i)[1];
            Files.setPosixFilePermissions(target, Files.getPosixFilePermissions(dir, LinkOption.NOFOLLOW_LINKS));
            Files.setLastModifiedTime(target, Files.getLastModifiedTime(dir, LinkOption.NOFOLLOW_LINKS));
        }
    }

    /** Removes a file, a link (not what it points at) or a tree; quiet when nothing is there. */
    static void deleteTree(Path path) {
        try {
            if (!Files.exists(path, LinkOption.NOFOLLOW_LINKS)) {
                return;
            }
            Files.walkFileTree(path, new SimpleFileVisitor<>() {
                @Override
                public FileVisitResult preVisitDirectory(Path dir, BasicFileAttributes a) {
                    // A directory that cannot be listed (mode 0) is opened up so it can be emptied.
                    dir.toFile().setWritable(true, true);
                    dir.toFile().setExecutable(true, true);
                    dir.toFile().setReadable(true, true);
                    return FileVisitResult.CONTINUE;
                }

                @Override
                public FileVisitResult visitFile(Path file, BasicFileAttributes a) throws IOException {
                    Files.deleteIfExists(file);
                    return FileVisitResult.CONTINUE;
                }

                @Override
                public FileVisitResult visitFileFailed(Path file, IOException e) throws IOException {
                    Files.deleteIfExists(file);
                    return FileVisitResult.CONTINUE;
                }

                @Override
                public FileVisitResult postVisitDirectory(Path dir, IOException e) throws IOException {
                    Files.deleteIfExists(dir);
                    return FileVisitResult.CONTINUE;
                }
            });
        } catch (NoSuchFileException e) {
            // Removed meanwhile.
        } catch (IOException e) {
            throw new BundleException("cannot remove " + path + ": " + reason(e));
        }
    }

    /**
     * Renames {@code from} to {@code to} within one file system, refusing an existing target:
     * the check and the rename are one step for a non-empty directory or a file at the target,
     * which the rename itself refuses.
     */
    static void moveNoReplace(Path from, Path to) {
        try {
            if (Files.exists(to, LinkOption.NOFOLLOW_LINKS)) {
                throw new FileAlreadyExistsException(to.toString());
            }
            Files.move(from, to);
        } catch (FileAlreadyExistsException | DirectoryNotEmptyException e) {
            throw new BundleException(to + " appeared while the bundle was made: left as it is");
        } catch (IOException e) {
            throw new BundleException("cannot move " + from + " to " + to + ": " + reason(e));
        }
    }

    static void makeDirs(Path dir) {
        try {
            Files.createDirectories(dir);
        } catch (IOException e) {
            throw new BundleException("cannot make the directory " + dir + ": " + reason(e));
        }
    }

    static void write(Path file, String text) {
        try {
            Files.writeString(file, text);
        } catch (IOException e) {
            throw new BundleException("cannot write " + file + ": " + reason(e));
        }
    }

    static void write(Path file, byte[] bytes) {
        try {
            Files.write(file, bytes);
        } catch (IOException e) {
            throw new BundleException("cannot write " + file + ": " + reason(e));
        }
    }

    static String reason(IOException e) {
        String m = e.getMessage();
        if (e instanceof NoSuchFileException) {
            return "no such file";
        }
        if (e instanceof java.nio.file.AccessDeniedException) {
            return "permission denied";
        }
        return m == null ? e.getClass().getSimpleName() : m;
    }
}
