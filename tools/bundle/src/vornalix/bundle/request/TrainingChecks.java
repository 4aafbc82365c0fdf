// The training's options, checked before anything is built: what would make a training that
// cannot do its job is refused at the start.
package vornalix.bundle.request;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Checks;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.options.Options;
import vornalix.bundle.place.Placement;

final class TrainingChecks {
    /**
     * The oldest Java whose archive survives a move of the bundle: Java 17's class-data archive
     * records where the jars were, and the JVM refuses it once they moved; Java 25's AOT cache
     * is accepted. The versions between were not tried.
     */
    static final int OLDEST_JAVA = 25;

    private TrainingChecks() {}

    /**
     * A runtime of feature version {@code feature} (0: unknown, left to the training) can train;
     * {@code usedAsItIs} when it is the one of --runtime-image.
     */
    static void runtime(int feature, boolean usedAsItIs) {
        if (feature > 0 && feature < OLDEST_JAVA) {
            throw new BundleException(Options.TRAIN + ": the runtime is Java " + feature
                    + ", whose archive the JVM refuses"
                    + " once the bundle moves: give " + (usedAsItIs ? Options.RUNTIME_IMAGE + " with a runtime of Java "
                    : Options.JDK + " with a JDK ") + OLDEST_JAVA + " or later");
        }
    }

    /** The --train-exit statuses. */
    static Set<Integer> exits(List<String> given) {
        Set<Integer> exits = new TreeSet<>();
        for (String s : given) {
            if (!s.matches("[0-9]{1,3}") || Integer.parseInt(s) > 255) {
                throw new BundleException(Options.TRAIN_EXIT + " needs an exit status from 0 to 255: "
                        + Checks.printable(s));
            }
            exits.add(Integer.parseInt(s));
        }
        return exits;
    }

    /** The --train-dir directory, absolute. */
    static Path dir(String given) {
        Path d = Path.of(given);
        if (!Files.isDirectory(d)) {
            throw new BundleException(Options.TRAIN_DIR + " " + Checks.printable(given)
                    + (Files.exists(d, LinkOption.NOFOLLOW_LINKS) ? ": not a directory" : ": no such directory"));
        }
        try {
            return d.toRealPath();
        } catch (IOException e) {
            throw new BundleException(Options.TRAIN_DIR + " " + Checks.printable(given) + ": " + FileOps.reason(e));
        }
    }

    /**
     * The training arguments go as typed; a relative path among them that names something here
     * but not in the training's working directory ({@code dir}; null: an empty one) would not
     * be found by the application.
     */
    static void arguments(List<String> args, Path dir) {
        for (String a : args) {
            Path p;
            try {
                p = Path.of(a);
            } catch (InvalidPathException e) {
                continue;
            }
            if (a.isEmpty() || p.isAbsolute() || p.normalize().toString().isEmpty() || !Files.exists(p)) {
                continue;
            }
            if (dir == null || !Files.exists(dir.resolve(p))) {
                throw new BundleException(Options.TRAIN_ARG + " " + Checks.printable(a)
                        + ": a relative path, which the training"
                        + " runs do not find in their working directory ("
                        + (dir == null ? "an empty scratch directory" : Checks.printable(dir.toString()))
                        + "): give it absolute, or choose that directory with " + Options.TRAIN_DIR + " DIR");
            }
        }
    }

    /**
     * The --train-log file where it physically is: a file in an existing directory the tool may
     * write in, checked before anything is made. Where it lies among the inputs is judged once
     * they are all known ({@link TrainingPlan#judgeTargets}).
     */
    static Path log(String given) {
        Checks.utf8Path(Options.TRAIN_LOG.name(), given);
        String what = Options.TRAIN_LOG + " " + Checks.printable(given);
        Path f = Placement.physical(what, Path.of(given));
        Path parent = f.getParent();
        if (parent == null || !Files.isDirectory(parent)) {
            throw new BundleException(what + ": no such directory " + Checks.printable(String.valueOf(parent)));
        }
        if (Files.isDirectory(f)) {
            throw new BundleException(what + ": a directory");
        }
        if (Files.exists(f, LinkOption.NOFOLLOW_LINKS) && !Files.isRegularFile(f, LinkOption.NOFOLLOW_LINKS)) {
            throw new BundleException(what + ": not a regular file");
        }
        Placement.writableDirectory(what, parent);
        return f;
    }
}
