// File operations the bundle needs: copies that keep times, modes and links, removal of trees
// without following links, and a move that never replaces what is at its target.
package vornalix.bundle.files;

import java.io.IOException;
import java.nio.file.AccessDeniedException;
import java.nio.file.DirectoryNotEmptyException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystemException;
import java.nio.file.FileSystemLoopException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.NotDirectoryException;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.Set;
import vornalix.bundle.base.BundleException;

public final class FileOps {
    private FileOps() {}

    /**
     * A copy of a file with its modification time and mode, which archives check; a link given
     * as the file is followed (packagers' jars are often links into a shared directory).
     */
    public static void copyFile(Path from, Path to) {
        try {
            Files.copy(from, to, StandardCopyOption.COPY_ATTRIBUTES);
        } catch (IOException e) {
            throw new BundleException("cannot copy " + from + " to " + to + ": " + reason(e, from, to));
        }
    }

    /**
     * A copy of a tree: links stay links, files and directories keep their times and modes. A
     * directory gets its mode once filled, so that a read-only one can be filled.
     */
    public static void copyTree(Path from, Path to) {
        try {
            copyTree(from, to, Files::readSymbolicLink);
        } catch (IOException e) {
            throw new BundleException("cannot copy " + from + " to " + to + ": " + reason(e, from, to));
        }
    }

    /**
     * {@link #copyTree(Path, Path)}, with the files below {@code shared} (a directory of the tree)
     * hard links to the tree's own where the file system allows: for a copy that is run, whose
     * program leaves that part as it is (a bundle's runtime).
     */
    public static void copyTreeSharing(Path from, Path to, Path shared) {
        try {
            copyTree(from, to, Files::readSymbolicLink, from.resolve(shared));
        } catch (IOException e) {
            throw new BundleException("cannot copy " + from + " to " + to + ": " + reason(e, from, to));
        }
    }

    /** What a link of a copied tree points at in the copy. */
    @FunctionalInterface
    public interface LinkTarget {
        Path of(Path link) throws IOException;
    }

    /** {@link #copyTree(Path, Path)} with each link's target in the copy given by {@code links}. */
    public static void copyTree(Path from, Path to, LinkTarget links) throws IOException {
        copyTree(from, to, links, null);
    }

    private static void copyTree(Path from, Path to, LinkTarget links, Path shared) throws IOException {
        List<Path[]> dirs = new ArrayList<>();
        Tree.walk(from, new Tree.Visitor() {
            @Override
            public void enter(Path dir, BasicFileAttributes a) throws IOException {
                Path target = to.resolve(from.relativize(dir).toString());
                Files.createDirectory(target);
                dirs.add(new Path[] {dir, target});
            }

            @Override
            public void entry(Path file, BasicFileAttributes a) throws IOException {
                Path target = to.resolve(from.relativize(file).toString());
                if (a.isSymbolicLink()) {
                    Files.createSymbolicLink(target, links.of(file));
                    return;
                }
                if (shared != null && a.isRegularFile() && file.startsWith(shared) && linked(target, file)) {
                    return;
                }
                Files.copy(file, target, StandardCopyOption.COPY_ATTRIBUTES, LinkOption.NOFOLLOW_LINKS);
                if (a.isRegularFile()) {
                    // The copy may have kept the time to the microsecond only.
                    Files.setLastModifiedTime(target, a.lastModifiedTime());
                }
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

    /** Whether {@code link} was made a hard link to {@code file}; false where links cannot be made. */
    private static boolean linked(Path link, Path file) {
        try {
            Files.createLink(link, file);
            return true;
        } catch (IOException | UnsupportedOperationException e) {
            return false;
        }
    }

    /** Removes a file, a link (not what it points at) or a tree; quiet when nothing is there. */
    public static void deleteTree(Path path) {
        try {
            if (!Files.exists(path, LinkOption.NOFOLLOW_LINKS)) {
                return;
            }
            Tree.walk(path, new Tree.Visitor() {
                @Override
                public void enter(Path dir, BasicFileAttributes a) {
                    // A directory that cannot be listed (mode 0) is opened up so it can be emptied.
                    dir.toFile().setWritable(true, true);
                    dir.toFile().setExecutable(true, true);
                    dir.toFile().setReadable(true, true);
                }

                @Override
                public void entry(Path file, BasicFileAttributes a) throws IOException {
                    Files.deleteIfExists(file);
                }

                @Override
                public void failed(Path file, IOException e) throws IOException {
                    Files.deleteIfExists(file);
                }

                @Override
                public void leave(Path dir, IOException e) throws IOException {
                    Files.deleteIfExists(dir);
                }
            });
        } catch (NoSuchFileException e) {
            // Removed meanwhile.
        } catch (IOException e) {
            throw new BundleException("cannot remove " + path + ": " + reason(e, path));
        }
    }

    /**
     * Renames {@code from} to {@code to} within one file system, refusing an existing target:
     * the check and the rename are one step for a non-empty directory or a file at the target,
     * which the rename itself refuses.
     */
    public static void moveNoReplace(Path from, Path to) {
        try {
            if (Files.exists(to, LinkOption.NOFOLLOW_LINKS)) {
                throw new FileAlreadyExistsException(to.toString());
            }
            Files.move(from, to);
        } catch (FileAlreadyExistsException | DirectoryNotEmptyException e) {
            throw new BundleException(to + " appeared while the bundle was made: left as it is");
        } catch (IOException e) {
            throw new BundleException("cannot move " + from + " to " + to + ": " + reason(e, from, to));
        }
    }

    /**
     * Puts the file {@code staged} at {@code target} in one step, in the same directory or file
     * system: replacing what is there when {@code replace} (a rename, which refuses a
     * directory), else refusing anything there, at that moment (a hard link, which never
     * replaces; where the file system has none, a check just before the rename).
     */
    public static void placeFile(Path staged, Path target, boolean replace) {
        try {
            if (replace) {
                Files.move(staged, target, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
                return;
            }
            try {
                Files.createLink(target, staged);
            } catch (FileAlreadyExistsException e) {
                throw e;
            } catch (IOException | UnsupportedOperationException e) {
                if (Files.exists(target, LinkOption.NOFOLLOW_LINKS)) {
                    throw new FileAlreadyExistsException(target.toString());
                }
                Files.move(staged, target);
                return;
            }
            Files.delete(staged);
        } catch (FileAlreadyExistsException e) {
            throw new BundleException(target + " appeared while the bundle was made: left as it is");
        } catch (IOException e) {
            throw new BundleException("cannot put " + target + " in place: " + reason(e, staged, target));
        }
    }

    /** What a bundle's files and directories get, whatever the umask and the inputs' modes. */
    static final Set<PosixFilePermission> EXECUTABLE = PosixFilePermissions.fromString("rwxr-xr-x");
    public static final Set<PosixFilePermission> READABLE = PosixFilePermissions.fromString("rw-r--r--");

    /**
     * Gives every directory below {@code root} (and itself) mode 0755, every file with an
     * execute bit 0755 and every other file 0644; links are left as they are. Returns the files
     * that had a setuid, setgid or sticky bit, which these modes drop.
     */
    public static List<Path> settleModes(Path root) {
        List<Path> special = new ArrayList<>();
        try {
            Tree.walk(root, new Tree.Visitor() {
                @Override
                public void enter(Path dir, BasicFileAttributes a) throws IOException {
                    settle(dir, true);
                }

                @Override
                public void entry(Path file, BasicFileAttributes a) throws IOException {
                    if (a.isRegularFile()) {
                        settle(file, false);
                    }
                }

                private void settle(Path p, boolean directory) throws IOException {
                    int mode = mode(p);
                    // A directory's come from where the bundle is made (a setgid parent).
                    if ((mode & 07000) != 0 && !directory) {
                        special.add(p);
                    }
                    Set<PosixFilePermission> wanted = directory || (mode & 0111) != 0 ? EXECUTABLE : READABLE;
                    if ((mode & 07777) != (directory || (mode & 0111) != 0 ? 0755 : 0644)) {
                        Files.setPosixFilePermissions(p, wanted);
                    }
                }
            });
        } catch (IOException e) {
            throw new BundleException("cannot set the modes of " + root + ": " + reason(e, root));
        }
        return special;
    }

    /** The mode bits of a file, links not followed, the special bits among them. */
    private static int mode(Path p) throws IOException {
        try {
            return (Integer) Files.getAttribute(p, "unix:mode", LinkOption.NOFOLLOW_LINKS) & 07777;
        } catch (UnsupportedOperationException | IllegalArgumentException e) {
            int mode = 0;
            for (PosixFilePermission b : Files.getPosixFilePermissions(p, LinkOption.NOFOLLOW_LINKS)) {
                mode |= 0400 >> b.ordinal();
            }
            return mode;
        }
    }

    public static void makeDirs(Path dir) {
        try {
            Files.createDirectories(dir);
        } catch (IOException e) {
            throw new BundleException("cannot make the directory " + dir + ": " + reason(e));
        }
    }

    public static void write(Path file, String text) {
        try {
            Files.writeString(file, text);
        } catch (IOException e) {
            throw new BundleException("cannot write " + file + ": " + reason(e));
        }
    }

    public static void write(Path file, byte[] bytes) {
        try {
            Files.write(file, bytes);
        } catch (IOException e) {
            throw new BundleException("cannot write " + file + ": " + reason(e));
        }
    }

    /**
     * Why an operation failed, in words; when the message names {@code named}, the file it
     * failed on leads if it is none of them (a file deep in a copied tree).
     */
    public static String reason(IOException e, Path... named) {
        String file = "";
        if (named.length > 0 && e instanceof FileSystemException f && f.getFile() != null) {
            file = f.getFile() + ": ";
            for (Path p : named) {
                if (p.toString().equals(f.getFile())) {
                    file = "";
                }
            }
        }
        return file + reasonOnly(e);
    }

    /** The failures whose message is only the path, in words. */
    private static final List<Map.Entry<Class<? extends IOException>, String>> REASONS = List.of(
            Map.entry(NoSuchFileException.class, "no such file"),
            Map.entry(AccessDeniedException.class, "permission denied"),
            Map.entry(FileAlreadyExistsException.class, "something is there already"),
            Map.entry(DirectoryNotEmptyException.class, "a directory that is not empty is there"),
            Map.entry(NotDirectoryException.class, "not a directory"),
            Map.entry(FileSystemLoopException.class, "its links form a loop"));

    private static String reasonOnly(IOException e) {
        for (Map.Entry<Class<? extends IOException>, String> r : REASONS) {
            if (r.getKey().isInstance(e)) {
                return r.getValue();
            }
        }
        if (e instanceof FileSystemException f) {
            return f.getReason() != null ? f.getReason() : e.getClass().getSimpleName();
        }
        return e.getMessage() != null ? e.getMessage() : e.getClass().getSimpleName();
    }
}
