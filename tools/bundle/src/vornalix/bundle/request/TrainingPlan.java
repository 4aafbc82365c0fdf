// What --train asks for: the runs' arguments, input and bounds, checked before anything is made.
package vornalix.bundle.request;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.Optional;
import java.util.Set;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Checks;
import vornalix.bundle.options.Options;
import vornalix.bundle.place.Placement;

/**
 * The training request. {@code stdin} is null for empty input; {@code trainFor} is 0 for an
 * application that exits by itself; {@code exits} are the statuses besides 0 a training run may
 * end with; {@code dir} is the runs' working directory, null for a scratch one; {@code log} is
 * where their output is kept, null for nowhere.
 */
public record TrainingPlan(boolean train, List<String> args, int timeout, Path stdin, int trainFor, Set<Integer> exits,
        Path dir, Path log) {

    public TrainingPlan {
        args = List.copyOf(args);
        exits = Set.copyOf(exits);
    }

    /** No training. */
    static final TrainingPlan NONE = new TrainingPlan(false, List.of(), Options.TRAIN_DEFAULT_TIMEOUT, null, 0,
            Set.of(), null, null);


    public static TrainingPlan from(Options.Parsed p, Destination where) {
        int timeout = seconds(Options.TRAIN_TIMEOUT.name(), p.value(Options.TRAIN_TIMEOUT),
                Options.TRAIN_DEFAULT_TIMEOUT);
        int trainFor = seconds(Options.TRAIN_FOR.name(), p.value(Options.TRAIN_FOR), 0);
        Path stdin = p.value(Options.TRAIN_STDIN).map(TrainingPlan::stdin).orElse(null);
        Set<Integer> exits = TrainingChecks.exits(p.all(Options.TRAIN_EXIT));
        Path dir = p.value(Options.TRAIN_DIR).map(TrainingChecks::dir).orElse(null);
        TrainingChecks.arguments(p.all(Options.TRAIN_ARG), dir);
        Path log = p.value(Options.TRAIN_LOG).map(TrainingChecks::log).orElse(null);
        return new TrainingPlan(p.has(Options.TRAIN), p.all(Options.TRAIN_ARG), timeout, stdin, trainFor, exits, dir,
                log);
    }

    /**
     * Refuses a --train-dir or --train-log that is, holds or lies inside anything the run was
     * given, or OUT: the training writes there whatever it does.
     */
    public void judgeTargets(Options.Parsed p, Placement placement) {
        if (dir != null) {
            placement.judge(Options.TRAIN_DIR.name(), p.value(Options.TRAIN_DIR).get(), dir, false);
        }
        if (log != null) {
            placement.judge(Options.TRAIN_LOG.name(), p.value(Options.TRAIN_LOG).get(), log, false);
        }
    }

    private static int seconds(String option, Optional<String> given, int otherwise) {
        if (given.isEmpty()) {
            return otherwise;
        }
        String s = given.get();
        if (s.matches("[0-9]{1,6}")) {
            int n = Integer.parseInt(s);
            if (n >= 1 && n <= Options.TRAIN_MAX_SECONDS) {
                return n;
            }
        }
        throw new BundleException(option + " needs a whole number of seconds from 1 to "
                + Options.TRAIN_MAX_SECONDS + ": " + Checks.printable(s));
    }

    /** Any readable file, a pipe too: the training reads it once and gives each run a copy. */
    private static Path stdin(String s) {
        Path f = Path.of(s);
        if (!Files.exists(f)) {
            throw new BundleException(Options.TRAIN_STDIN + " " + s + ": no such file");
        }
        if (Files.isDirectory(f)) {
            throw new BundleException(Options.TRAIN_STDIN + " " + s + ": a directory");
        }
        if (!Files.isReadable(f)) {
            throw new BundleException(Options.TRAIN_STDIN + " " + s + ": not readable");
        }
        return f;
    }
}
