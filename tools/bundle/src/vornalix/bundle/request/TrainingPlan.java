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
    public static final int DEFAULT_TIMEOUT = 120;
    public static final int MAX_SECONDS = 86400;

    public TrainingPlan {
        args = List.copyOf(args);
        exits = Set.copyOf(exits);
    }

    /** No training. */
    static final TrainingPlan NONE = new TrainingPlan(false, List.of(), DEFAULT_TIMEOUT, null, 0, Set.of(), null, null);


    public static TrainingPlan from(Options.Parsed p, Destination where) {
        int timeout = seconds("--train-timeout", p.value("--train-timeout"), DEFAULT_TIMEOUT);
        int trainFor = seconds("--train-for", p.value("--train-for"), 0);
        Path stdin = p.value("--train-stdin").map(TrainingPlan::stdin).orElse(null);
        Set<Integer> exits = TrainingChecks.exits(p.all("--train-exit"));
        Path dir = p.value("--train-dir").map(TrainingChecks::dir).orElse(null);
        TrainingChecks.arguments(p.all("--train-arg"), dir);
        Path log = p.value("--train-log").map(TrainingChecks::log).orElse(null);
        return new TrainingPlan(p.has("--train"), p.all("--train-arg"), timeout, stdin, trainFor, exits, dir, log);
    }

    /**
     * Refuses a --train-dir or --train-log that is, holds or lies inside anything the run was
     * given, or OUT: the training writes there whatever it does.
     */
    public void judgeTargets(Options.Parsed p, Placement placement) {
        if (dir != null) {
            placement.judge("--train-dir", p.value("--train-dir").get(), dir, false);
        }
        if (log != null) {
            placement.judge("--train-log", p.value("--train-log").get(), log, false);
        }
    }

    private static int seconds(String option, Optional<String> given, int otherwise) {
        if (given.isEmpty()) {
            return otherwise;
        }
        String s = given.get();
        if (s.matches("[0-9]{1,6}")) {
            int n = Integer.parseInt(s);
            if (n >= 1 && n <= MAX_SECONDS) {
                return n;
            }
        }
        throw new BundleException(option + " needs a whole number of seconds from 1 to "
                + MAX_SECONDS + ": " + Checks.printable(s));
    }

    /** Any readable file, a pipe too: the training reads it once and gives each run a copy. */
    private static Path stdin(String s) {
        Path f = Path.of(s);
        if (!Files.exists(f)) {
            throw new BundleException("--train-stdin " + s + ": no such file");
        }
        if (Files.isDirectory(f)) {
            throw new BundleException("--train-stdin " + s + ": a directory");
        }
        if (!Files.isReadable(f)) {
            throw new BundleException("--train-stdin " + s + ": not readable");
        }
        return f;
    }
}
