// Where a bundle is made: a directory beside OUT (and one beside each file placed with it, such
// as the zip), each named with a random part and held by its run's lock, moved into place at the
// end and removed on any failure or interruption, with the parents the tool made.
package vornalix.bundle.place;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.time.Instant;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Objects;
import java.util.function.Consumer;
import vornalix.bundle.base.BuildFacts;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Output;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.files.Tree;
import vornalix.bundle.process.Processes;

public final class Workspace implements AutoCloseable {
    private static final String TAG = ".tmp.";
    /** In a workspace's name while it is made, before its lock is held: no run judges that name. */
    private static final String PENDING = ".new.";
    /** Between the name and the random part of a bundle an interrupted run had moved aside. */
    private static final String KEPT = ".replaced-";
    /** The random part of the names the tool makes beside a target. */
    private static final int TOKEN = 10;
    /** What a workspace's name may end in after TAG: the random part (of any length, for the old). */
    private static final String TOKEN_PATTERN = "[0-9a-z]{1,20}";
    /**
     * The most the names the tool makes beside a target add to its name: a workspace's dot, TAG
     * and random part, or the name a bundle moved aside is kept under.
     */
    static final int SUFFIX_BYTES = Math.max(1 + TAG.length(), KEPT.length()) + TOKEN;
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
    private final PlacingFiles fs;
    private final Path work;
    /** The workspace's directories, each with the lock this run holds on it. */
    private final List<Owner> owners = new ArrayList<>();
    /** The directory beside each target the tool places a file at. */
    private final Map<Path, Path> besides = new LinkedHashMap<>();
    /** What was at each target when its directory was made (null: nothing). */
    private final Map<Path, Object> before = new HashMap<>();
    private final List<Path> createdParents = new ArrayList<>();
    /** This run's directories outside the tree of the bundles. */
    private final List<Path> outsideDirs = new ArrayList<>();
    /** What a failed placement could not put back is left in these, never removed. */
    private final List<Path> keptDirs = new ArrayList<>();
    private final Thread hook;
    private boolean finished;

    private Workspace(Placement placement, Output output, PlacingFiles fs) {
        this.placement = placement;
        this.output = output;
        this.fs = fs;
        this.out = placement.out();
        this.work = workFor(out);
        this.bundle = work.resolve(out.getFileName().toString());
        this.scratch = work.resolve("scratch");
        this.hook = new Thread(this::interrupted, BuildFacts.PROGRAM + " cleanup");
    }

    /**
     * The workspace for the physical OUT of {@code placement} and beside each of {@code files},
     * the targets of what is placed with the bundle, saying on {@code output} what it puts back
     * or cannot remove; its parent is made when missing. Refused when another live run makes
     * one of them.
     */
    public static Workspace open(Placement placement, List<Path> files, Output output) {
        return open(placement, files, output, PlacingFiles.REAL);
    }

    static Workspace open(Placement placement, List<Path> files, Output output, PlacingFiles fs) {
        Workspace ws = new Workspace(placement, output, fs);
        Runtime.getRuntime().addShutdownHook(ws.hook);
        try {
            ws.makeBeside(ws.out, ws.work);
            for (Path f : files) {
                ws.makeBeside(f, workFor(f));
            }
            FileOps.makeDirs(ws.scratch);
        } catch (RuntimeException e) {
            ws.close();
            throw e;
        }
        return ws;
    }

    /** A new workspace name beside {@code target}. */
    private static Path workFor(Path target) {
        return target.resolveSibling(prefix(target) + Owner.token(TOKEN));
    }

    private static String prefix(Path target) {
        return "." + target.getFileName() + TAG;
    }

    /**
     * Makes {@code dir}, the workspace beside {@code target}, with the parents it needs (removed
     * again on failure), and holds it; first removes what stale runs to the same target left
     * there, and records what is at the target, which only this run may replace.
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
        String name = dir.getFileName().toString();
        Owner owner = Owner.make(dir.resolveSibling(name.replace(TAG, PENDING)), dir);
        if (owner == null) {
            throw new BundleException("cannot make the directory " + dir + ": something is there already");
        }
        owners.add(owner);
        besides.put(target, dir);
        before.put(target, fs.identity(target));
        refuseAnotherRun(target, owner);
    }

    /**
     * Of two live runs to one target, the one that started first goes on: the other is refused
     * here, or, when it did not see the first yet, at the placement, which finds the target
     * changed.
     */
    private void refuseAnotherRun(Path target, Owner mine) {
        for (Path p : workspaces(target, fs)) {
            if (p.equals(mine.dir) || !Files.isRegularFile(p.resolve(Owner.FILE), LinkOption.NOFOLLOW_LINKS)) {
                continue;
            }
            Owner stale = Owner.ifStale(p);
            if (stale != null) {
                stale.close();
                continue;
            }
            Instant theirs = Owner.startOf(p);
            if (theirs == null || theirs.isBefore(mine.started) || (theirs.equals(mine.started)
                    && p.getFileName().toString().compareTo(mine.dir.getFileName().toString()) < 0)) {
                throw new BundleException(target + " is being made by another run" + Owner.holder(p)
                        + ": left to it");
            }
        }
    }

    /**
     * The path where a file to be put at {@code target} is made: in a directory beside it, so
     * that it is placed by a rename within one file system.
     */
    public Path stageBeside(Path target) {
        Path dir = besides.get(target);
        if (dir == null) {
            dir = workFor(target);
            makeBeside(target, dir);
        }
        return dir.resolve(target.getFileName().toString());
    }

    /** The workspaces beside {@code target}, of any run, live or stale. */
    private static List<Path> workspaces(Path target, PlacingFiles fs) {
        Path parent = target.getParent();
        String prefix = prefix(target);
        List<Path> found = new ArrayList<>();
        if (parent == null) {
            return found;
        }
        for (Path p : fs.list(parent, prefix)) {
            if (p.getFileName().toString().substring(prefix.length()).matches(TOKEN_PATTERN)
                    && Files.isDirectory(p, LinkOption.NOFOLLOW_LINKS)) {
                found.add(p);
            }
        }
        return found;
    }

    /**
     * Puts back a bundle that a run killed while it replaced OUT had moved aside: at OUT when
     * nothing is there, else beside it under a free name of its own; then removes that run's
     * workspace. Only an application bundle with no link leading out of it is put back: anything
     * else is left where it is, with a line. Says on {@code say} what it did.
     */
    public static void recover(Path out, PlacingFiles fs, Consumer<String> say) {
        for (Path stale : workspaces(out, fs)) {
            Path replaced = stale.resolve(REPLACED);
            if (!Files.exists(replaced, LinkOption.NOFOLLOW_LINKS)) {
                continue;
            }
            try (Owner owner = Owner.ifStale(stale)) {
                if (owner == null) {
                    continue;
                }
                String why = notMovedAside(replaced);
                if (why != null) {
                    say.accept("left " + stale + ", the workspace of an interrupted run: " + replaced + " is not"
                            + " a bundle the tool moved aside (" + why + ")");
                    continue;
                }
                if (fs.exists(out) && !fs.exists(stale.resolve(out.getFileName().toString()))) {
                    // The new bundle took its place: the replace was done, and the workspace goes.
                    removeQuietly(stale, fs, say);
                    continue;
                }
                Path to = fs.exists(out) ? keptName(out, fs) : out;
                fs.move(replaced, to);
                say.accept(to.equals(out)
                        ? "put back " + out + ", which an interrupted run had moved aside to replace it"
                        : "kept " + to + ", the bundle an interrupted run had moved aside from " + out);
                removeQuietly(stale, fs, say);
            }
        }
    }

    /** Why what a workspace holds as the replaced bundle is not what the tool moved there; null when it is. */
    private static String notMovedAside(Path replaced) {
        try {
            Placement.replaceable(replaced.toString(), replaced);
        } catch (BundleException e) {
            return e.getMessage();
        }
        Path root = replaced.toAbsolutePath().normalize();
        try {
            for (Path p : Tree.links(root)) {
                Path to = Files.readSymbolicLink(p);
                if (to.isAbsolute() || !p.getParent().resolve(to).normalize().startsWith(root)) {
                    return root.relativize(p) + " is a link leading out of it";
                }
            }
        } catch (IOException | RuntimeException e) {
            return "cannot be read";
        }
        return null;
    }

    /** A free name beside OUT for a bundle kept there, still an application bundle by its name. */
    private static Path keptName(Path out, PlacingFiles fs) {
        String name = out.getFileName().toString();
        String base = name.substring(0, name.length() - ".app".length());
        while (true) {
            Path to = out.resolveSibling(base + KEPT + Owner.token(TOKEN) + ".app");
            if (!fs.exists(to)) {
                return to;
            }
        }
    }

    private static void removeQuietly(Path dir, PlacingFiles fs, Consumer<String> say) {
        try {
            fs.delete(dir);
        } catch (BundleException e) {
            say.accept("left " + dir + ": " + e.getMessage());
        }
    }

    /** Removes the stale workspaces beside {@code target}, after putting back what they hold of OUT. */
    private void removeStale(Path target) {
        if (target.equals(out)) {
            recover(out, fs, output::say);
        }
        for (Path p : workspaces(target, fs)) {
            try (Owner stale = Owner.ifStale(p)) {
                if (stale == null || Files.exists(p.resolve(REPLACED), LinkOption.NOFOLLOW_LINKS)) {
                    continue;  // live, or what it holds was left with a line
                }
                try {
                    placement.judge("the stale workspace", p.toString(), p, false);
                } catch (BundleException e) {
                    continue;  // it holds something given: left as it is
                }
                removeQuietly(p, fs, output::say);
            }
        }
    }

    /**
     * A directory of this run's own outside the tree that holds the bundles (in the system's
     * temporary directory): what runs there cannot reach the bundle by a relative path. Removed
     * with the workspace.
     */
    public synchronized Path outside(String name) {
        if (finished) {
            throw new BundleException("interrupted");
        }
        Path dir;
        try {
            dir = Files.createTempDirectory(BuildFacts.PROGRAM + "-" + name + "-").toRealPath();
        } catch (IOException e) {
            throw new BundleException("cannot make a temporary directory for the " + name + ": " + FileOps.reason(e));
        }
        outsideDirs.add(dir);
        placement.judge("the " + name + "'s directory", dir.toString(), dir, false);
        return dir;
    }

    /** A path in the workspace, apart from the bundle. */
    public Path spare(String name) {
        return work.resolve(name);
    }

    /** Refuses a target that changed since this run's workspace beside it was made. */
    private void unchanged(Path target) {
        if (!Objects.equals(before.get(target), fs.identity(target))) {
            throw new BundleException(target + (before.get(target) == null ? " appeared" : " changed")
                    + " while the bundle was made: left as it is");
        }
    }

    /**
     * Moves the finished bundle to OUT, then each staged file to its target; when any of it
     * fails, what was placed goes back and what was there before is as it was. What is at OUT
     * is replaced only when {@code replace} and it is an application bundle, and removed only
     * once everything is in place; so is what is at a file's target. A target that changed
     * since the run began (another run placed its own there) is left as it is. When even
     * putting back fails, what could not go back is left where the line says, never removed.
     */
    public synchronized void place(boolean replace, List<Staged> files) {
        if (finished) {
            throw new BundleException("interrupted");
        }
        // The files first: nothing the bundle's move would have to undo for.
        for (Staged f : files) {
            setMode(f.file());
            if (Files.isDirectory(f.target(), LinkOption.NOFOLLOW_LINKS)
                    || (!replace && fs.exists(f.target()))) {
                throw new BundleException(f.target() + " appeared while the bundle was made: left as it is");
            }
            unchanged(f.target());
        }
        unchanged(out);
        Path old = work.resolve(REPLACED);
        boolean moved = false;
        List<String> left = new ArrayList<>();
        if (replace && fs.exists(out)) {
            Placement.replaceable(out.toString(), out);
            placement.judge("OUT", out.toString(), out, true);
            fs.move(out, old);
            moved = true;
            if (!Objects.equals(before.get(out), fs.identity(old))) {
                // Another run placed its bundle between the check and the move: it goes back.
                throw putBack(old, new BundleException(out + " changed while the bundle was made: left as it is"), left);
            }
        }
        try {
            fs.move(bundle, out);
        } catch (BundleException e) {
            throw moved ? putBack(old, e, left) : e;
        }
        List<Staged> placed = new ArrayList<>();
        try {
            for (Staged f : files) {
                Path kept = keep(f, replace);
                try {
                    fs.place(f.file(), f.target(), replace);
                } catch (BundleException e) {
                    removeQuietly(kept, fs, x -> {});
                    throw e;
                }
                placed.add(new Staged(kept, f.target(), f.done()));
            }
        } catch (BundleException e) {
            // Back as it was: the files, then the bundle.
            for (Staged p : placed) {
                try {
                    if (fs.exists(p.file())) {
                        fs.place(p.file(), p.target(), true);
                    } else {
                        fs.delete(p.target());
                    }
                } catch (BundleException undo) {
                    keptDirs.add(p.file().getParent());
                    left.add(fs.exists(p.file()) ? "the old " + p.target() + " is left at " + p.file()
                            + " (" + undo.getMessage() + ")" : undo.getMessage());
                }
            }
            try {
                fs.move(out, bundle);
            } catch (BundleException undo) {
                try {
                    fs.delete(out);
                } catch (BundleException undo2) {
                    left.add("the new bundle is left at " + out + " (" + undo2.getMessage() + ")");
                }
            }
            throw moved ? putBack(old, e, left) : failure(e, left);
        }
        createdParents.clear();
    }

    /**
     * Moves the bundle that was at OUT back there; when that fails, it stays in the workspace,
     * which is kept for the next run to put it back. Returns the failure to throw.
     */
    private BundleException putBack(Path old, BundleException cause, List<String> left) {
        try {
            fs.move(old, out);
        } catch (BundleException e) {
            keptDirs.add(work);
            left.add("the old bundle is left at " + old + ", which the next run to " + out + " puts back ("
                    + e.getMessage() + ")");
        }
        return failure(cause, left);
    }

    private static BundleException failure(BundleException cause, List<String> left) {
        return left.isEmpty() ? cause : new BundleException(cause.getMessage() + "; " + String.join("; ", left));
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
    private Path keep(Staged f, boolean replace) {
        Path kept = f.file().resolveSibling("." + REPLACED);
        if (replace && Files.isRegularFile(f.target(), LinkOption.NOFOLLOW_LINKS)) {
            // A file system without hard links: the replaced file cannot come back.
            fs.link(f.target(), kept);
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
        for (Owner o : owners) {
            if (!keptDirs.contains(o.dir)) {
                remove(o.dir);
            }
            o.close();
        }
        for (Path dir : outsideDirs) {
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
                fs.delete(dir);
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
