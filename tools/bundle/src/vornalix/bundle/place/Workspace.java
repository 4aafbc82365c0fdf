// Where a bundle is made: a directory beside OUT (and one beside each file placed with it, such
// as the zip), moved into place at the end and removed on any failure or interruption, with the
// parents the tool made.
package vornalix.bundle.place;

import java.io.IOException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import vornalix.bundle.base.BuildFacts;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Output;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.process.Processes;

public final class Workspace implements AutoCloseable {
    private static final String TAG = ".tmp.";
    /** Between the name and the process id of a bundle an interrupted run had moved aside. */
    private static final String KEPT = ".replaced-";
    /**
     * The most the names the tool makes beside a target add to its name: a workspace's dot, TAG
     * and process id, or the name a bundle moved aside is kept under.
     */
    static final int SUFFIX_BYTES = Math.max(1 + TAG.length(), KEPT.length()) + 10;
    /** Where a replaced bundle waits in the workspace until the new one is in place. */
    private static final String REPLACED = "replaced";
    /** How long an in-process step may go on writing into the workspace after an interruption. */
    private static final long CLEANUP_MILLIS = 5000;

    /** A file made in a directory beside its target, put there with the bundle; {@code done} says so. */
    public record Staged(Path file, Path target, String done) {}

    public final Path out;
    /** The bundle while it is made. */
    public final Path bundle;
    /** Logs and the training runs' working directory. */
    public final Path scratch;
    private final Placement placement;
    private final Output output;
    private final Path work;
    private final List<Path> staging = new ArrayList<>();
    private final List<Path> createdParents = new ArrayList<>();
    private final Thread hook;
    private boolean finished;

    private Workspace(Placement placement, Output output, Path work) {
        this.placement = placement;
        this.output = output;
        this.out = placement.out();
        this.work = work;
        this.bundle = work.resolve(out.getFileName().toString());
        this.scratch = work.resolve("scratch");
        this.hook = new Thread(this::interrupted, BuildFacts.PROGRAM + " cleanup");
    }

    /**
     * The workspace for the physical OUT of {@code placement}, saying on {@code output} what it
     * puts back or cannot remove; its parent is made when missing.
     */
    public static Workspace open(Placement placement, Output output) {
        Path out = placement.out();
        Workspace ws = new Workspace(placement, output, workFor(out));
        Runtime.getRuntime().addShutdownHook(ws.hook);
        ws.makeBeside(out, ws.work);
        FileOps.makeDirs(ws.scratch);
        return ws;
    }

    /** The workspace name beside {@code target} of this process. */
    private static Path workFor(Path target) {
        return target.resolveSibling("." + target.getFileName() + TAG + ProcessHandle.current().pid());
    }

    /**
     * Makes {@code dir}, the workspace beside {@code target}, with the parents it needs (removed
     * again on failure); first removes what earlier runs to the same target left there.
     */
    private synchronized void makeBeside(Path target, Path dir) {
        if (finished) {
            throw new BundleException("interrupted");
        }
        placement.judge("the workspace", dir.toString(), dir, false);
        Path parent = target.getParent();
        List<Path> created = new ArrayList<>();
        for (Path p = parent; p != null && !Files.exists(p, LinkOption.NOFOLLOW_LINKS); p = p.getParent()) {
            created.add(p);
        }
        createdParents.addAll(created);
        FileOps.makeDirs(parent);
        removeStale(target);
        staging.add(dir);
        FileOps.deleteTree(dir);
        FileOps.makeDirs(dir);
    }

    /**
     * The path where a file to be put at {@code target} is made: in a directory beside it, so
     * that it is placed by a rename within one file system.
     */
    public Path stageBeside(Path target) {
        Path dir = workFor(target);
        makeBeside(target, dir);
        return dir.resolve(target.getFileName().toString());
    }

    /**
     * Puts back a bundle that a run killed while it replaced OUT had moved aside: at OUT when
     * nothing is there, else beside it under a name of its own. Returns what to say of it, or
     * null when there was nothing.
     */
    public static String recover(Path out) {
        String said = null;
        for (Path stale : stale(out)) {
            Path replaced = stale.resolve(REPLACED);
            boolean unplaced = Files.exists(stale.resolve(out.getFileName().toString()), LinkOption.NOFOLLOW_LINKS);
            if (!Files.isDirectory(replaced, LinkOption.NOFOLLOW_LINKS) || !unplaced) {
                // No bundle moved aside, or the new one took its place: the replace was done.
                continue;
            }
            String name = out.getFileName().toString();
            String pid = stale.getFileName().toString().substring(name.length() + 1 + TAG.length());
            // Still an application bundle by its name, so that Finder opens it.
            Path to = Files.exists(out, LinkOption.NOFOLLOW_LINKS)
                    ? out.resolveSibling(name.substring(0, name.length() - ".app".length()) + KEPT + pid + ".app")
                    : out;
            FileOps.moveNoReplace(replaced, to);
            said = to.equals(out)
                    ? "put back " + out + ", which an interrupted run had moved aside to replace it"
                    : "kept " + to + ", the bundle an interrupted run had moved aside from " + out;
        }
        return said;
    }

    /** Workspaces of earlier runs to the same target whose process is gone. */
    private static List<Path> stale(Path target) {
        String prefix = "." + target.getFileName() + TAG;
        List<Path> found = new ArrayList<>();
        Path parent = target.getParent();
        if (parent == null || !Files.isDirectory(parent)) {
            return found;
        }
        try (DirectoryStream<Path> s = Files.newDirectoryStream(parent, p -> p.getFileName().toString().startsWith(prefix))) {
            for (Path p : s) {
                String pid = p.getFileName().toString().substring(prefix.length());
                if (pid.matches("[0-9]{1,18}") && ProcessHandle.of(Long.parseLong(pid)).isEmpty()
                        && Files.isDirectory(p, LinkOption.NOFOLLOW_LINKS)) {
                    found.add(p);
                }
            }
        } catch (IOException e) {
            // Nothing to clean.
        }
        return found;
    }

    /** Removes the stale workspaces beside {@code target}, after putting back what they hold of OUT. */
    private void removeStale(Path target) {
        String recovered = target.equals(out) ? recover(out) : null;
        if (recovered != null) {
            output.say(recovered);
        }
        for (Path p : stale(target)) {
            try {
                placement.judge("the stale workspace", p.toString(), p, false);
            } catch (BundleException e) {
                continue;  // it holds something given: left as it is
            }
            FileOps.deleteTree(p);
        }
    }

    /** A path in the workspace, apart from the bundle. */
    public Path spare(String name) {
        return work.resolve(name);
    }

    /**
     * Moves the finished bundle to OUT, then each staged file to its target; when any of it
     * fails, what was placed goes back and what was there before is as it was. What is at OUT
     * is replaced only when {@code replace} and it is an application bundle, and removed only
     * once everything is in place; so is what is at a file's target.
     */
    public synchronized void place(boolean replace, List<Staged> files) {
        if (finished) {
            throw new BundleException("interrupted");
        }
        // The files first: nothing the bundle's move would have to undo for.
        for (Staged f : files) {
            setMode(f.file());
            if (Files.isDirectory(f.target(), LinkOption.NOFOLLOW_LINKS)
                    || (!replace && Files.exists(f.target(), LinkOption.NOFOLLOW_LINKS))) {
                throw new BundleException(f.target() + " appeared while the bundle was made: left as it is");
            }
        }
        Path old = work.resolve(REPLACED);
        boolean moved = false;
        if (replace && Files.exists(out, LinkOption.NOFOLLOW_LINKS)) {
            Placement.replaceable(out.toString(), out);
            placement.judge("OUT", out.toString(), out, true);
            FileOps.moveNoReplace(out, old);
            moved = true;
        }
        try {
            FileOps.moveNoReplace(bundle, out);
        } catch (BundleException e) {
            if (moved) {
                FileOps.moveNoReplace(old, out);
            }
            throw e;
        }
        List<Staged> placed = new ArrayList<>();
        try {
            for (Staged f : files) {
                Path kept = keep(f, replace);
                try {
                    FileOps.placeFile(f.file(), f.target(), replace);
                } catch (BundleException e) {
                    FileOps.deleteTree(kept);
                    throw e;
                }
                placed.add(new Staged(kept, f.target(), f.done()));
            }
        } catch (BundleException e) {
            // Back as it was: the files, then the bundle.
            for (Staged p : placed) {
                if (Files.exists(p.file(), LinkOption.NOFOLLOW_LINKS)) {
                    FileOps.placeFile(p.file(), p.target(), true);
                } else {
                    FileOps.deleteTree(p.target());
                }
            }
            FileOps.moveNoReplace(out, bundle);
            if (moved) {
                FileOps.moveNoReplace(old, out);
            }
            throw e;
        }
        createdParents.clear();
    }

    /** A file beside the bundle is read by anyone, whatever the umask it was made with. */
    private static void setMode(Path file) {
        try {
            Files.setPosixFilePermissions(file, FileOps.READABLE);
        } catch (IOException e) {
            throw new BundleException("cannot set the mode of " + file + ": " + FileOps.reason(e, file));
        }
    }

    /** A hard link to what a staged file will replace, beside it, so a later failure can put it back. */
    private static Path keep(Staged f, boolean replace) {
        Path kept = f.file().resolveSibling("." + REPLACED);
        if (replace && Files.isRegularFile(f.target(), LinkOption.NOFOLLOW_LINKS)) {
            try {
                Files.createLink(kept, f.target());
            } catch (IOException | UnsupportedOperationException e) {
                // A file system without hard links: the replaced file cannot come back.
            }
        }
        return kept;
    }

    /** Removes what the run left: everything on failure, the workspaces after success. */
    @Override
    public synchronized void close() {
        cleanUp();
        try {
            Runtime.getRuntime().removeShutdownHook(hook);
        } catch (IllegalStateException e) {
            // Already stopping: the hook found nothing left to do.
        }
    }

    private synchronized void interrupted() {
        Processes.endAll();
        cleanUp();
    }

    private void cleanUp() {
        if (finished) {
            return;
        }
        finished = true;
        for (Path dir : staging) {
            remove(dir);
        }
        createdParents.sort((a, b) -> b.getNameCount() - a.getNameCount());
        for (Path p : createdParents) {
            try {
                Files.deleteIfExists(p);
            } catch (IOException e) {
                // Not empty: something else put files there.
            }
        }
    }

    /**
     * Removes a workspace. An in-process step may still write for a moment after an
     * interruption, so a failure is tried again for a while; what still stands is named.
     */
    private void remove(Path dir) {
        long end = System.nanoTime() + CLEANUP_MILLIS * 1_000_000;
        while (true) {
            try {
                FileOps.deleteTree(dir);
                return;
            } catch (BundleException e) {
                if (System.nanoTime() > end) {
                    output.error("left " + dir + ": " + e.getMessage());
                    return;
                }
            }
            try {
                Thread.sleep(50);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
                output.error("left " + dir + ": interrupted while removing it");
                return;
            }
        }
    }
}
