// Training: one bounded run of the application makes its archive; a copy of the bundle moved
// elsewhere must then start with the runtime told to fail when it cannot use the archive. The
// archive is judged by the JVM's own log, not by what the application prints or returns.
package vornalix.bundle;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.function.BiConsumer;
import java.util.function.BooleanSupplier;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

final class Training {
    /** The kinds of application archive, by the runtime that makes them. */
    enum Kind {
        AOT_CACHE("AOT cache", ".aot", "AOTCacheOutput", "-XX:AOTCacheOutput=", "-XX:AOTCache=",
                "-XX:AOTMode=on", "aot*=warning,cds*=warning"),
        CLASS_DATA("class-data archive", ".jsa", "ArchiveClassesAtExit", "-XX:ArchiveClassesAtExit=",
                "-XX:SharedArchiveFile=", "-Xshare:on", "cds*=warning");

        final String what, suffix, flag, make, use, strict, logTags;

        Kind(String what, String suffix, String flag, String make, String use, String strict, String logTags) {
            this.what = what;
            this.suffix = suffix;
            this.flag = flag;
            this.make = make;
            this.use = use;
            this.strict = strict;
            this.logTags = logTags;
        }
    }

    /** An archive message of the JVM's log: "[0.01s][warning][cds] text". */
    private static final Pattern ARCHIVE_PROBLEM =
            Pattern.compile("^(?:\\[[^\\]]*\\])*?\\[(?:warning|error)\\s*\\]\\[(?:aot|cds)[^\\]]*\\]\\s*(.*)$");
    /** Loaded once the JVM has initialised, to find and start the main class. */
    private static final String STARTED = " sun.launcher.LauncherHelper ";
    private static final String JVM_LOG = "jvm.log";

    private final Application app;
    private final TrainingPlan plan;
    /** Whether the bundle is handed out zipped (--zip): the proof then starts it zipped and unzipped. */
    private final boolean zipped;
    private final Output output;
    private final Workspace ws;
    private final JavaRuntime runtime;
    private final BiConsumer<Path, List<String>> writeConfig;
    private final Path runDir;
    /** The runs' standard input: a copy of --train-stdin, or null for an empty one. */
    private Path input;

    /** {@code writeConfig} writes the configuration at a path with extra Java options last. */
    Training(Application app, TrainingPlan plan, boolean zipped, Workspace ws, JavaRuntime runtime,
            BiConsumer<Path, List<String>> writeConfig, Output output) {
        this.app = app;
        this.plan = plan;
        this.zipped = zipped;
        this.output = output;
        this.ws = ws;
        this.runtime = runtime;
        this.writeConfig = writeConfig;
        this.runDir = ws.scratch.resolve("run");
    }

    static Kind kindOf(JavaRuntime runtime, Path scratch) {
        Path log = scratch.resolve("flags.log");
        Processes.run(List.of(runtime.home().resolve("bin/java").toString(), "-XX:+PrintFlagsFinal", "-version"),
                scratch, log, null, 120);
        List<String> lines = Logs.lines(log);
        for (Kind k : Kind.values()) {
            if (lines.stream().anyMatch(l -> l.contains(" " + k.flag + " "))) {
                return k;
            }
        }
        return null;
    }

    /** Trains the bundle at {@code ws.bundle}; on return its configuration names the archive or none. */
    void run() {
        Kind kind = kindOf(runtime, ws.scratch);
        if (kind == null) {
            output.say("not trained: this runtime (Java " + runtime.versionOr("unknown") + ") makes no application archive");
            return;
        }
        FileOps.makeDirs(runDir);
        input = copyOfInput();
        String base = ws.bundle.getFileName().toString();
        String archive = app.name() + kind.suffix;
        Path appDir = ws.bundle.resolve("Contents/app");
        Path cfg = appDir.resolve(app.name() + ".cfg");
        Path exe = ws.bundle.resolve("Contents/MacOS").resolve(app.name());

        Path jvmLog = runDir.resolve(JVM_LOG);
        writeConfig.accept(cfg, List.of(kind.make + "$APPDIR/" + archive, "-Xlog:" + kind.logTags + ":file=" + JVM_LOG));
        Processes.Result trained = start(exe, ws.scratch.resolve("train.log"), () -> false);
        if (trained.timedOut()) {
            throw new BundleException(outlasted("the training run"));
        }
        if (!Files.isRegularFile(appDir.resolve(archive))) {
            String cause = firstProblem(jvmLog);
            if (cause == null) {
                cause = Logs.cause(ws.scratch.resolve("train.log"));
            }
            throw new BundleException("the training run (exit status " + trained.exitCode() + ") made no "
                    + kind.what + " at Contents/app/" + archive + (cause.isEmpty() ? "" : ": " + cause));
        }
        String useOption = kind.use + "$APPDIR/" + archive;
        writeConfig.accept(cfg, List.of(useOption));

        // The copy runs while the trained bundle is renamed, so that nothing the archive recorded
        // is found where it was; the copy keeps the modification times, which the runtime checks.
        // With --zip, the copy is what users get: the bundle zipped and unzipped.
        Path movedDir = ws.spare("moved/elsewhere");
        Path moved;
        if (zipped) {
            moved = HandedOutCopy.of(ws.bundle, ws.spare("moved/" + base + ".zip"), movedDir, ws.scratch.resolve("unzip.log"));
        } else {
            FileOps.makeDirs(movedDir);
            moved = movedDir.resolve(base);
            FileOps.copyTree(ws.bundle, moved);
        }
        String after = zipped ? "unzipped elsewhere" : "after a move";
        FileOps.deleteTree(jvmLog);
        writeConfig.accept(moved.resolve("Contents/app").resolve(app.name() + ".cfg"),
                List.of(useOption, kind.strict, "-Xlog:" + kind.logTags + ",class+load=info:file=" + JVM_LOG));
        Path away = ws.spare("away");
        FileOps.moveNoReplace(ws.bundle, away);
        Processes.Result proof;
        try {
            // An application that does not exit is ended once the JVM has started with the
            // archive: the JVM checks the archive before that, when it maps it and after.
            proof = start(moved.resolve("Contents/MacOS").resolve(app.name()), ws.scratch.resolve("proof.log"),
                    Logs.holds(jvmLog, STARTED));
        } finally {
            FileOps.moveNoReplace(away, ws.bundle);
        }
        FileOps.deleteTree(ws.spare("moved"));
        if (proof.timedOut()) {
            throw new BundleException(outlasted("the run of the moved bundle"));
        }
        String problem = firstProblem(jvmLog);
        if (problem == null && !Logs.lines(jvmLog).stream().anyMatch(l -> l.contains(STARTED))) {
            String cause = Logs.cause(ws.scratch.resolve("proof.log"));
            problem = "the JVM did not start" + (cause.isEmpty() ? "" : " (" + cause + ")");
        }
        if (problem != null) {
            FileOps.deleteTree(appDir.resolve(archive));
            writeConfig.accept(cfg, List.of());
            output.say("dropped the " + kind.what + ": the runtime (Java " + runtime.versionOr("unknown")
                    + ") refuses it once the bundle " + (zipped ? "is unzipped elsewhere" : "moves") + ": " + problem);
            return;
        }
        output.say("trained: " + kind.what + " Contents/app/" + archive + ", accepted " + after + exited(trained));
    }

    private String exited(Processes.Result r) {
        if (r.stopped()) {
            return ", the application was ended after " + plan.trainFor() + " seconds (--train-for)";
        }
        return r.exitCode() == 0 ? "" : ", the application exited with " + r.exitCode();
    }

    private String outlasted(String run) {
        if (plan.trainFor() > 0) {
            return run + " did not end within " + plan.timeout() + " seconds of SIGTERM (--train-timeout)";
        }
        return run + " took longer than " + plan.timeout() + " seconds (--train-timeout);"
                + " an application that does not exit by itself needs --train-for SECS";
    }

    /**
     * A run of the bundle's launcher with the training arguments (none: the configured ones);
     * with --train-for ended after that time, or once {@code enough} holds.
     */
    private Processes.Result start(Path exe, Path log, BooleanSupplier enough) {
        List<String> command = new ArrayList<>();
        command.add(exe.toString());
        command.addAll(plan.args());
        if (plan.trainFor() > 0) {
            return Processes.runFor(command, runDir, log, input, plan.trainFor(), plan.timeout(), enough);
        }
        return Processes.run(command, runDir, log, input, plan.timeout());
    }

    /** --train-stdin read once, so that each run reads all of it, a pipe's too. */
    private Path copyOfInput() {
        if (plan.stdin() == null) {
            return null;
        }
        Path copy = ws.scratch.resolve("train-stdin");
        try (InputStream s = Files.newInputStream(plan.stdin())) {
            Files.copy(s, copy);
        } catch (IOException e) {
            throw new BundleException("--train-stdin " + plan.stdin() + ": " + FileOps.reason(e));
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
