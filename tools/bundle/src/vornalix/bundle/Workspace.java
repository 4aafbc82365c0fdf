// Where a bundle is made: a directory beside OUT, moved into place at the end and removed on
// any failure or interruption, with the parents of OUT that the tool made.
package vornalix.bundle;

import java.io.IOException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

final class Workspace implements AutoCloseable {
    private static final String TAG = ".tmp.";

    final Path out;
    /** The bundle while it is made. */
    final Path bundle;
    /** Logs and the training runs' working directory. */
    final Path scratch;
    private final Path work;
    private final List<Path> createdParents;
    private final Thread hook;
    private boolean finished;

    private Workspace(Path out, Path work, List<Path> createdParents) {
        this.out = out;
        this.work = work;
        this.bundle = work.resolve(out.getFileName().toString());
        this.scratch = work.resolve("scratch");
        this.createdParents = createdParents;
        this.hook = new Thread(this::interrupted, "vornalix-bundle cleanup");
    }

    /** The workspace for OUT; its parent is made when missing. */
    static Workspace open(Path given) {
        Path parent = given.toAbsolutePath().getParent();
        List<Path> created = new ArrayList<>();
        for (Path p = parent; p != null && !Files.exists(p, LinkOption.NOFOLLOW_LINKS); p = p.getParent()) {
            created.add(p);
        }
        FileOps.makeDirs(parent);
        Path real;
        try {
            real = parent.toRealPath();
        } catch (IOException e) {
            throw new BundleException("cannot enter the directory " + parent);
        }
        String base = given.getFileName().toString();
        Path work = real.resolve("." + base + TAG + ProcessHandle.current().pid());
        removeStale(real, base);
        Workspace ws = new Workspace(real.resolve(base), work, created);
        Runtime.getRuntime().addShutdownHook(ws.hook);
        FileOps.deleteTree(work);
        FileOps.makeDirs(ws.scratch);
        return ws;
    }

    /** Workspaces of earlier runs to the same OUT whose process is gone. */
    private static void removeStale(Path parent, String base) {
        String prefix = "." + base + TAG;
        try (DirectoryStream<Path> s = Files.newDirectoryStream(parent, p -> p.getFileName().toString().startsWith(prefix))) {
            for (Path p : s) {
                String pid = p.getFileName().toString().substring(prefix.length());
                if (pid.matches("[0-9]{1,18}") && ProcessHandle.of(Long.parseLong(pid)).isEmpty()) {
                    FileOps.deleteTree(p);
                }
            }
        } catch (IOException e) {
            // Nothing to clean.
        }
    }

    /** A path in the workspace, apart from the bundle. */
    Path spare(String name) {
        return work.resolve(name);
    }

    /**
     * Moves the finished bundle to OUT. What is at OUT is replaced only when {@code replace}
     * and it is a bundle, and is removed only once the new one is in place.
     */
    synchronized void place(boolean replace) {
        if (finished) {
            throw new BundleException("interrupted");
        }
        Path old = work.resolve("replaced");
        boolean moved = false;
        if (replace && Files.exists(out, LinkOption.NOFOLLOW_LINKS)) {
            Destination.replaceable(out.toString(), out);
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
        createdParents.clear();
    }

    /** Removes what the run left: everything on failure, the workspace after success. */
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
        // An in-process step may still write for a moment after an interruption.
        for (int i = 0; i < 5 && Files.exists(work, LinkOption.NOFOLLOW_LINKS); i++) {
            try {
                FileOps.deleteTree(work);
            } catch (BundleException e) {
                sleep();
            }
        }
        for (Path p : createdParents) {
            try {
                Files.deleteIfExists(p);
            } catch (IOException e) {
                break;  // not empty: something else put files there
            }
        }
    }

    private static void sleep() {
        try {
            Thread.sleep(50);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }
}
