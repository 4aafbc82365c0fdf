// Training: one bounded run of a copy of the bundle makes its archive; a copy moved elsewhere
// must then start with the runtime told to fail when it cannot use the archive. The archive is
// judged by the JVM's own log, not by what the application prints or returns. The runs see a
// home, temporary directory and preferences of their own in the scratch directory, and nothing
// they write or start outlives them.
package vornalix.bundle.train;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.function.BiConsumer;
import java.util.function.BooleanSupplier;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Checks;
import vornalix.bundle.base.Output;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.options.Options;
import vornalix.bundle.place.Workspace;
import vornalix.bundle.process.Logs;
import vornalix.bundle.process.Processes;
import vornalix.bundle.request.Application;
import vornalix.bundle.request.TrainingPlan;
import vornalix.bundle.runtime.ArchiveKind;
import vornalix.bundle.runtime.BaseArchives;
import vornalix.bundle.runtime.JavaRuntime;

public final class Training {
    /** An archive message of the JVM's log: "[0.01s][warning][cds] text". */
    private static final Pattern ARCHIVE_PROBLEM =
            Pattern.compile("^(?:\\[[^\\]]*\\])*?\\[(?:warning|error)\\s*\\]\\[(?:aot|cds)[^\\]]*\\]\\s*(.*)$");
    /** Loaded once the JVM has initialised, to find and start the main class. */
    private static final String STARTED = " sun.launcher.LauncherHelper ";
    /**
     * What the JVM logs (tag startuptime) once it is up: from then on a SIGTERM ends it as it
     * ends an application, by its shutdown, rather than as an error of its own start. The tag is
     * not part of it: the JVM pads each decoration to the widest it has written so far.
     */
    public static final String UP = "] Create VM, ";
    private static final String UP_TAGS = ",startuptime=info";
    private static final String JVM_LOG = "jvm.log";
    /** What the application cannot change, shared by the copies that are run. */
    private static final Path RUNTIME = Path.of("Contents/runtime");
    static final String COMPRESSED_OOPS = "-XX:+UseCompressedOops";

    private final Application app;
    private final TrainingPlan plan;
    /** When the training began, for the phase's time; then how long it took. */
    private long started;
    private long trainedNanos;
    /** The archive made and the options that use it, once trained. */
    private ArchiveKind kind;
    private String archive;
    private List<String> using;
    private Processes.Result trained;
    private final Output output;
    private final Workspace ws;
    private final JavaRuntime runtime;
    private final BiConsumer<Path, List<String>> writeConfig;
    /** The display of the runs: the packager's, or a virtual one of the tool's. */
    private final TrainingDisplay display;
    /**
     * The runs' working directory, home and temporary directory: outside the tree that holds
     * the bundles (made once the training begins), so that nothing there leads to them.
     */
    private Path runDir;
    private Path home;
    private Path tmp;
    /** The runs' standard input: a copy of --train-stdin, or null for an empty one. */
    private Path input;

    /** The base directories of a desktop account, below the runs' home, which they find made. */
    private static final Map<String, String> XDG_DIRS = new java.util.TreeMap<>(Map.of("XDG_CONFIG_HOME", ".config",
            "XDG_CACHE_HOME", ".cache", "XDG_DATA_HOME", ".local/share", "XDG_STATE_HOME", ".local/state"));

    /** A path that names a descriptor of the process that opens it. */
    private static final Pattern DESCRIPTOR = Pattern.compile("/dev/fd/([0-9]+)|/proc/self/fd/([0-9]+)");

    /** The most of --train-stdin the runs are given. */
    static final long INPUT_LIMIT = 256L << 20;

    /** {@code writeConfig} writes the configuration at a path with extra Java options last. */
    public Training(Application app, TrainingPlan plan, Workspace ws, JavaRuntime runtime, TrainingDisplay display,
            BiConsumer<Path, List<String>> writeConfig, Output output) {
        this.display = display;
        this.app = app;
        this.plan = plan;
        this.output = output;
        this.ws = ws;
        this.runtime = runtime;
        this.writeConfig = writeConfig;
    }

    static ArchiveKind kindOf(JavaRuntime runtime, Path scratch) {
        Path log = scratch.resolve("flags.log");
        Processes.run(List.of(runtime.home().resolve("bin/java").toString(), "-XX:+PrintFlagsFinal", "-version"),
                scratch, log, null, 120);
        List<String> lines = Logs.lines(log);
        for (ArchiveKind k : ArchiveKind.values()) {
            if (lines.stream().anyMatch(l -> l.contains(" " + k.flag + " "))) {
                return k;
            }
        }
        return null;
    }

    /**
     * Trains the bundle at {@code ws.bundle}: on return its configuration names the archive, whose
     * kind is returned, or none (null: the runtime makes none). {@link #prove} must follow.
     */
    public ArchiveKind train() {
        try {
            return makeArchive();
        } catch (RuntimeException e) {
            keepLog();
            throw e;
        }
    }

    /** The training's first steps: a copy of the bundle trained, its run judged, the archive named. */
    private ArchiveKind makeArchive() {
        started = System.nanoTime();
        ArchiveKind kind = kindOf(runtime, ws.scratch);
        if (kind == null) {
            output.phase("not trained: this runtime (Java " + runtime.versionOr("unknown") + ") makes no application archive",
                    started);
            keepLog();
            return null;
        }
        if (kind == ArchiveKind.AOT_CACHE && !app.moduleJars().isEmpty()) {
            // The JVM matches a module path exactly, where a class path may move as a whole.
            output.say("training an application on a module path: the runtime (Java " + runtime.versionOr("unknown")
                    + ") checks the module path its cache was made with, so the cache is likely dropped once the"
                    + " bundle moves, and the bundle then starts as an untrained one");
        }
        makeRunDirs();
        Made made = trainCopy(kind);
        judge(made.run());
        using = new ArrayList<>(layout(kind));
        using.add(kind.use + Checks.APP_DIR + "/" + made.archive());
        writeConfig.accept(ws.bundle.resolve("Contents/app").resolve(app.name() + ".cfg"), using);
        this.kind = kind;
        this.archive = made.archive();
        this.trainedNanos = System.nanoTime() - started;
        this.trained = made.run();
        return kind;
    }

    /** What the training run left: its archive, by name in Contents/app of the bundle, and how it ended. */
    private record Made(String archive, Processes.Result run) {}

    /**
     * The training run of a copy of the bundle, in which it makes an archive of {@code kind}: what
     * the application writes into its bundle stays in the copy, and only the archive is taken into
     * the bundle. Refused when the run outlasts its time or makes no archive.
     */
    private Made trainCopy(ArchiveKind kind) {
        String archive = app.name() + kind.suffix;
        Path appDir = ws.bundle.resolve("Contents/app");
        Path copyDir = ws.spare("training");
        Path copy = copyOfBundle(copyDir);
        Path jvmLog = ws.scratch.resolve(JVM_LOG);
        List<String> training = new ArrayList<>(layout(kind));
        training.addAll(List.of(kind.make + Checks.APP_DIR + "/" + archive,
                "-Xlog:" + kind.logTags + UP_TAGS + ":file=" + quotedLogFile(jvmLog)));
        training.addAll(isolation());
        writeConfig.accept(copy.resolve("Contents/app").resolve(app.name() + ".cfg"), training);
        Processes.Result trained = start(copy.resolve("Contents/MacOS").resolve(app.name()),
                ws.scratch.resolve("train.log"), Logs.holds(jvmLog, UP), () -> false);
        if (trained.timedOut()) {
            throw new BundleException(outlasted("the training run"));
        }
        Path made = copy.resolve("Contents/app").resolve(archive);
        if (Files.isRegularFile(made, LinkOption.NOFOLLOW_LINKS)) {
            FileOps.copyFile(made, appDir.resolve(archive));
        }
        FileOps.deleteTree(copyDir);
        if (!Files.isRegularFile(appDir.resolve(archive))) {
            String cause = Logs.exception(ws.scratch.resolve("train.log"));
            if (cause == null) {
                cause = firstProblem(jvmLog);
            }
            if (cause == null) {
                cause = Logs.cause(ws.scratch.resolve("train.log"));
            }
            throw new BundleException("the training run (" + trained.ending() + ") made no "
                    + kind.what + " at Contents/app/" + archive + (cause.isEmpty() ? "" : ": " + cause) + wholeOutput());
        }
        return new Made(archive, trained);
    }

    /** The runs' working directory, home and temporary directory, made, and their standard input. */
    private void makeRunDirs() {
        Path own = ws.outside("training");
        runDir = plan.dir() != null ? plan.dir() : own.resolve("run");
        home = own.resolve("home");
        tmp = own.resolve("tmp");
        FileOps.makeDirs(runDir);
        FileOps.makeDirs(home);
        XDG_DIRS.values().forEach(d -> FileOps.makeDirs(home.resolve(d)));
        FileOps.makeDirs(tmp);
        input = copyOfInput();
    }

    /**
     * A copy of the bundle in {@code dir}, made, under the bundle's name; the runtime, which the
     * application cannot change, is shared.
     */
    private Path copyOfBundle(Path dir) {
        FileOps.makeDirs(dir);
        Path copy = dir.resolve(ws.bundle.getFileName().toString());
        FileOps.copyTreeSharing(ws.bundle, copy, RUNTIME);
        return copy;
    }

    /**
     * Starts the trained bundle as users get it: {@code zip}, the bundle's zip as it ships, unpacked
     * elsewhere, or without one a copy; meanwhile the bundle is renamed, so that nothing the archive
     * recorded is found where it was. Returns whether the runtime accepts the archive; if not, the
     * archive is removed and the configuration names none.
     */
    public boolean prove(Path zip) {
        try {
            return proof(zip);
        } finally {
            keepLog();
        }
    }

    private boolean proof(Path zip) {
        // The phase's time is the training's and the proof's, not the signing and zip between.
        started = System.nanoTime() - trainedNanos;
        String base = ws.bundle.getFileName().toString();
        Path appDir = ws.bundle.resolve("Contents/app");
        Path cfg = appDir.resolve(app.name() + ".cfg");
        Path jvmLog = ws.scratch.resolve(JVM_LOG);
        // The copy keeps the modification times, which the runtime checks.
        Path movedDir = ws.spare("moved/elsewhere");
        Path moved;
        if (zip != null) {
            moved = HandedOutCopy.of(zip, base, movedDir, ws.scratch.resolve("unzip.log"));
        } else {
            moved = copyOfBundle(movedDir);
        }
        String after = zip != null ? "unzipped elsewhere" : "after a move";
        FileOps.deleteTree(jvmLog);
        List<String> proving = new ArrayList<>(using);
        proving.addAll(List.of(kind.strict,
                "-Xlog:" + kind.logTags + ",class+load=info" + UP_TAGS + ":file=" + quotedLogFile(jvmLog)));
        proving.addAll(isolation());
        writeConfig.accept(moved.resolve("Contents/app").resolve(app.name() + ".cfg"), proving);
        Path away = ws.spare("away");
        FileOps.moveNoReplace(ws.bundle, away);
        Processes.Result proof;
        try {
            // The run is ended once the JVM has started with the archive, whether the application
            // exits by itself or not: the JVM checks the archive before that, when it maps it and
            // after.
            proof = proofRun(moved.resolve("Contents/MacOS").resolve(app.name()), ws.scratch.resolve("proof.log"),
                    Logs.holds(jvmLog, UP), Logs.holds(jvmLog, STARTED));
        } finally {
            FileOps.moveNoReplace(away, ws.bundle);
        }
        FileOps.deleteTree(ws.spare("moved"));
        boolean jvmStarted = Logs.lines(jvmLog).stream().anyMatch(l -> l.contains(STARTED));
        if (proof.timedOut() || (plan.trainFor() == 0 && proof.stopped() && !jvmStarted)) {
            throw new BundleException(outlasted("the run of the moved bundle"));
        }
        String problem = firstProblem(jvmLog);
        if (problem == null && !jvmStarted) {
            String cause = Logs.cause(ws.scratch.resolve("proof.log"));
            problem = "the JVM did not start" + (cause.isEmpty() ? "" : " (" + cause + ")");
        }
        if (problem != null) {
            FileOps.deleteTree(appDir.resolve(archive));
            writeConfig.accept(cfg, List.of());
            output.phase("dropped the " + kind.what + ": the runtime (Java " + runtime.versionOr("unknown")
                    + ") refuses it once the bundle " + (zip != null ? "is unzipped elsewhere" : "moves") + ": " + problem,
                    this.started);
            return false;
        }
        output.phase("trained: " + kind.what + " Contents/app/" + archive + ", accepted " + after + exited(trained)
                + display.said(), this.started);
        return true;
    }

    /**
     * The heap layout an AOT cache is made and used with, when the Java options choose none: the
     * JVM refuses a cache made with compressed object pointers where its default heap is too
     * large for them (a quarter of more than 128 GB of memory), and would make one without them
     * on such a packaging machine; with them asked for, it keeps the heap within their reach.
     */
    private List<String> layout(ArchiveKind kind) {
        return kind == ArchiveKind.AOT_CACHE && BaseArchives.selected(app.jvmOptions()) == null
                ? List.of(COMPRESSED_OOPS) : List.of();
    }

    /**
     * Whether the training did its job, as far as its end tells: a run that ends by itself before
     * --train-for, or with a status not named by --train-exit, did not.
     */
    private void judge(Processes.Result r) {
        if (r.stopped()) {
            return;
        }
        String exception = Logs.exception(ws.scratch.resolve("train.log"));
        String last = exception != null ? "; it failed with " + exception
                : r.lastError().isEmpty() ? "; it wrote nothing to standard error"
                : "; its last line on standard error: " + r.lastError();
        if (plan.trainFor() > 0) {
            throw new BundleException("the training run ended by itself after "
                    + String.format(Locale.ROOT, "%.1f", r.millis() / 1000.0) + " seconds, before "
                            + Options.TRAIN_FOR + " "
                    + plan.trainFor() + " (" + r.ending() + ")" + last + wholeOutput());
        }
        if (r.exitCode() != 0 && r.exited() && !plan.exits().contains(r.exitCode())) {
            // A status is worth accepting only from a run that ended as it meant to.
            String accepts = exception != null ? "" : " (" + Options.TRAIN_EXIT + " " + r.exitCode() + " accepts it)";
            throw new BundleException("the training run exited with status " + r.exitCode() + accepts + last
                    + wholeOutput());
        }
        if (r.exitCode() != 0 && !r.exited() && (r.signal() != null || !plan.exits().contains(r.exitCode()))) {
            // Ended by a signal that the tool did not send: no status of the application's own.
            throw new BundleException("the training run " + (r.signal() != null ? "was " : "ended with ") + r.ending()
                    + last + wholeOutput());
        }
    }

    /** Where the packager finds the runs' whole output, for the line of a failed training. */
    private String wholeOutput() {
        return plan.log() != null ? " (the whole output is in " + plan.log() + ")"
                : " (" + Options.TRAIN_LOG + " FILE keeps the whole output)";
    }

    /** The runs' output, bounded as it was kept, where --train-log says. */
    private void keepLog() {
        if (plan.log() == null) {
            return;
        }
        StringBuilder text = new StringBuilder();
        for (String run : List.of("train", "proof")) {
            Path log = ws.scratch.resolve(run + ".log");
            if (Files.exists(log)) {
                text.append("== the ").append(run.equals("train") ? "training run" : "run of the moved bundle")
                        .append(" ==\n");
                Logs.lines(log).forEach(l -> text.append(l).append('\n'));
            }
        }
        // A new file, not the old one rewritten: a hard link of the old one elsewhere stays as it was.
        FileOps.deleteTree(plan.log());
        FileOps.write(plan.log(), text.toString());
    }

    private String exited(Processes.Result r) {
        if (r.stopped()) {
            return ", the application was ended after " + plan.trainFor() + " seconds (" + Options.TRAIN_FOR + ")";
        }
        return r.exitCode() == 0 ? "" : r.exited() ? ", the application exited with " + r.exitCode() : ", " + r.ending();
    }

    private String outlasted(String run) {
        if (plan.trainFor() > 0) {
            return run + " did not end within " + plan.timeout() + " seconds of SIGTERM (" + Options.TRAIN_TIMEOUT
                    + ")";
        }
        return run + " took longer than " + plan.timeout() + " seconds (" + Options.TRAIN_TIMEOUT + ");"
                + " an application that does not exit by itself needs " + Options.TRAIN_FOR + " SECS";
    }

    /**
     * The proof's run: {@link #start} ended once {@code enough} holds, within --train-timeout when
     * the application exits by itself.
     */
    private Processes.Result proofRun(Path exe, Path log, BooleanSupplier up, BooleanSupplier enough) {
        if (plan.trainFor() > 0) {
            return start(exe, log, up, enough);
        }
        List<String> command = new ArrayList<>();
        command.add(exe.toString());
        command.addAll(plan.args());
        return Processes.runFor(command, runDir, log, input, environment(), plan.timeout(), plan.timeout(),
                () -> false, enough);
    }

    /**
     * A run of the bundle's launcher with the training arguments (none: the configured ones);
     * with --train-for ended that long after its JVM is {@code up}, or once {@code enough} holds.
     */
    private Processes.Result start(Path exe, Path log, BooleanSupplier up, BooleanSupplier enough) {
        List<String> command = new ArrayList<>();
        command.add(exe.toString());
        command.addAll(plan.args());
        if (plan.trainFor() > 0) {
            return Processes.runFor(command, runDir, log, input, environment(), plan.trainFor(), plan.timeout(), up,
                    enough);
        }
        return Processes.run(command, runDir, log, input, environment(), plan.timeout());
    }

    /** What the runs find instead of the packager's home and temporary directory. */
    private Map<String, String> environment() {
        Map<String, String> env = new LinkedHashMap<>();
        env.put("HOME", home.toString());
        env.put("TMPDIR", tmp.toString());
        XDG_DIRS.forEach((variable, dir) -> env.put(variable, home.resolve(dir).toString()));
        env.putAll(display.environment());
        return env;
    }

    /**
     * The same for the JVM, which takes its home from the user database and its temporary
     * directory from neither; and no performance data file, which it keeps in /tmp.
     */
    private List<String> isolation() {
        return List.of("-Duser.home=" + home, "-Djava.io.tmpdir=" + tmp,
                "-Djava.util.prefs.userRoot=" + home.resolve(".java/.userPrefs"),
                "-Djava.util.prefs.systemRoot=" + home.resolve(".java/.systemPrefs"), "-XX:-UsePerfData");
    }

    /** A log file for -Xlog, quoted: the path may hold the ':' that separates its parts. */
    private static String quotedLogFile(Path log) {
        return "\"" + log + "\"";
    }

    /**
     * --train-stdin read once, so that each run reads all of it, a pipe's too: at most {@link
     * #INPUT_LIMIT} bytes, within --train-timeout (a pipe may have no writer, or one that never
     * ends). A program of its own reads it, so that a read that never returns is ended.
     */
    private Path copyOfInput() {
        if (plan.stdin() == null) {
            return null;
        }
        Path copy = ws.scratch.resolve("train-stdin");
        String what = Options.TRAIN_STDIN + " " + plan.stdin();
        // The tool's own descriptors are read as the tool has them, not as its child would.
        String given = plan.stdin().toString();
        Matcher fd = DESCRIPTOR.matcher(given);
        String n = fd.matches() ? (fd.group(1) != null ? fd.group(1) : fd.group(2)) : null;
        boolean own = given.equals("/dev/stdin") || "0".equals(n);
        String source = plan.stdin().toAbsolutePath().toString();
        if (n != null && !own) {
            if (!Files.isDirectory(Path.of("/proc/self/fd"))) {
                throw new BundleException(what + ": of the tool's descriptors only its standard input reaches the"
                        + " training here; give /dev/stdin or a file");
            }
            source = "/proc/" + ProcessHandle.current().pid() + "/fd/" + n;
        }
        Processes.Result r = Processes.read(List.of("/bin/sh", "-c",
                own ? "exec head -c \"$0\"" : "exec head -c \"$0\" -- \"$1\"", Long.toString(INPUT_LIMIT + 1), source),
                own ? Processes.TOOL_INPUT : null, copy, INPUT_LIMIT + 1, plan.timeout());
        if (r.timedOut()) {
            throw new BundleException(what + ": not read to its end within " + plan.timeout()
                    + " seconds (" + Options.TRAIN_TIMEOUT + ")");
        }
        if (r.exitCode() != 0) {
            String cause = r.lastError();
            throw new BundleException(what + ": cannot be read" + (cause.isEmpty() ? "" : ": " + cause));
        }
        if (r.bytes() > INPUT_LIMIT) {
            throw new BundleException(what + ": more than " + (INPUT_LIMIT >> 20)
                    + " MB, the most the training runs are given");
        }
        return copy;
    }

    /** The first archive warning or error the JVM logged, null when none. */
    static String firstProblem(Path jvmLog) {
        for (String line : Logs.lines(jvmLog)) {
            Matcher m = ARCHIVE_PROBLEM.matcher(line);
            if (m.matches()) {
                return Logs.shorten(m.group(1));
            }
        }
        return null;
    }
}
