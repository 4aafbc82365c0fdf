// A Java runtime used as it is (--runtime-image): read with its links checked, and copied into the bundle.
package vornalix.bundle.runtime;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.files.Tree;

/**
 * The runtime of {@code --runtime-image}: its links are checked before anything of it is
 * copied, and its copy keeps every file, mode, time and link.
 */
public final class RuntimeImage {

    private RuntimeImage() {}

    /** The size of the files below {@code home}, "312.4 MB". */
    public static String megabytes(Path home) {
        long[] total = {0};
        try {
            forEachEntry(home, (f, attrs) -> {
                if (attrs.isRegularFile()) {
                    total[0] += attrs.size();
                }
            });
        } catch (IOException | UncheckedIOException e) {
            throw new BundleException("cannot read " + home + ": " + e.getMessage());
        }
        return String.format(java.util.Locale.ROOT, "%.1f MB", total[0] / 1e6);
    }

    /** What {@link #forEachEntry} does with an entry. */
    interface Entry {
        void accept(Path path, BasicFileAttributes attrs) throws IOException;
    }

    /**
     * Calls {@code each} with every entry at or below {@code root} that is not a directory (a file,
     * a link, anything else), by the tool's one walk, which follows no link. A directory below
     * {@code root} that cannot be read is reported as an {@link UncheckedIOException}, {@code root}
     * itself as the {@link IOException}, so that the refusals of a runtime read as they always have.
     */
    static void forEachEntry(Path root, Entry each) throws IOException {
        Tree.walk(root, new Tree.Visitor() {
            @Override
            public void entry(Path path, BasicFileAttributes attrs) throws IOException {
                each.accept(path, attrs);
            }

            @Override
            public void leave(Path dir, IOException failure) {
                if (failure != null) {
                    throw new UncheckedIOException(failure);
                }
            }

            @Override
            public void failed(Path path, IOException failure) throws IOException {
                if (path.equals(root)) {
                    throw failure;
                }
                throw new UncheckedIOException(failure);
            }
        });
    }

    /**
     * The runtime at {@code dir}, the value of {@code option}, its links checked; or the
     * runtime in the archive {@code dir} names, read without unpacking it.
     */
    public static JavaRuntime locate(String option, Path dir) {
        String what = option + " " + dir;
        if (RuntimeArchive.isArchive(dir)) {
            return RuntimeArchive.read(dir, what);
        }
        return JavaRuntime.read(dir, what, home -> checkLinks(home, what));
    }

    /**
     * Refuses, before anything is copied, a link whose target lies outside the home or that
     * points at nothing (the bundle would carry a link into the packager's machine, or a file
     * picked from outside the runtime), and what is neither a file, a directory nor a link.
     */
    private static void checkLinks(Path home, String what) {
        try {
            forEachEntry(home, (file, attrs) -> {
                if (attrs.isSymbolicLink()) {
                    linkTarget(home, file, what);
                } else if (!attrs.isRegularFile()) {
                    throw new BundleException(what + ": " + home.relativize(file)
                            + " is neither a file, a directory nor a link");
                }
            });
        } catch (IOException | UncheckedIOException e) {
            throw new BundleException(what + ": cannot read it: " + e.getMessage());
        }
    }

    /**
     * Copies the runtime's home to {@code target} (which must not exist): directories, files and their
     * modes and modification times (class-data archives check them), links as links.
     */
    public static void copy(String option, JavaRuntime runtime, Path target) {
        Path home = runtime.home();
        String what = option + " " + home;
        if (runtime.packed()) {
            RuntimeArchive.unpack(home, target, what);
            return;
        }
        try {
            FileOps.copyTree(home, target, link -> linkTarget(home, link, what));
        } catch (IOException e) {
            throw new BundleException(what + ": cannot copy it to " + target + ": "
                    + FileOps.reason(e, home, target));
        }
    }

    /**
     * The target to write for a link of the home: as it stands when following it never leaves
     * the home; else (absolute, or climbing out and back in by the home's own name, which the
     * copy does not have) the relative path to where it leads.
     */
    private static Path linkTarget(Path home, Path link, String what) {
        Path written;
        try {
            written = Files.readSymbolicLink(link);
        } catch (IOException e) {
            throw new BundleException(what + ": cannot read the link " + link + ": "
                    + FileOps.reason(e, link));
        }
        String name = home.relativize(link) + " -> " + written;
        Path resolved;
        try {
            resolved = link.toRealPath();
        } catch (IOException e) {
            throw new BundleException(what + ": the link " + name + " points at nothing");
        }
        if (!resolved.startsWith(home)) {
            throw new BundleException(what + ": the link " + name + " leads outside the runtime"
                    + " (to " + resolved + "); use a self-contained runtime, such as one made"
                    + " by jlink");
        }
        return staysInside(home, link.getParent(), written) ? written : link.getParent().relativize(resolved);
    }

    /**
     * Whether following {@code target} from {@code dir}, step by step with the links on the way
     * resolved, stays inside {@code home} at every step.
     */
    private static boolean staysInside(Path home, Path dir, Path target) {
        if (target.isAbsolute()) {
            return false;
        }
        Path at = dir;
        for (Path part : target) {
            String p = part.toString();
            if (p.equals("..")) {
                at = at.getParent();
            } else if (!p.equals(".")) {
                at = at.resolve(p);
                if (Files.isSymbolicLink(at)) {
                    try {
                        at = at.toRealPath();
                    } catch (IOException e) {
                        return false;
                    }
                }
            }
            if (at == null || !at.startsWith(home)) {
                return false;
            }
        }
        return true;
    }
}
