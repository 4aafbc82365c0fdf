// What --train asks for: the runs' arguments, input and bounds, checked before anything is made.
package vornalix.bundle;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.Optional;

/**
 * The training request. {@code stdin} is null for empty input; {@code trainFor} is 0 for an
 * application that exits by itself.
 */
record TrainingPlan(boolean train, List<String> args, int timeout, Path stdin, int trainFor) {
    static final int DEFAULT_TIMEOUT = 120;
    static final int MAX_SECONDS = 86400;

    TrainingPlan {
        args = List.copyOf(args);
    }

    /** No training. */
    static final TrainingPlan NONE = new TrainingPlan(false, List.of(), DEFAULT_TIMEOUT, null, 0);

    static TrainingPlan from(Options.Parsed p) {
        int timeout = seconds("--train-timeout", p.value("--train-timeout"), DEFAULT_TIMEOUT);
        int trainFor = seconds("--train-for", p.value("--train-for"), 0);
        Path stdin = p.value("--train-stdin").map(TrainingPlan::stdin).orElse(null);
        return new TrainingPlan(p.has("--train"), p.all("--train-arg"), timeout, stdin, trainFor);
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
