// The bundle, step by step, in a workspace beside OUT that is moved into place at the end.
package vornalix.bundle.make;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.time.Instant;
import java.util.ArrayList;
import java.util.List;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Output;
import vornalix.bundle.files.BundleTimes;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.jar.ManifestClassPath;
import vornalix.bundle.mac.InfoPlist;
import vornalix.bundle.macho.BinaryInfo;
import vornalix.bundle.options.Options;
import vornalix.bundle.place.Placement;
import vornalix.bundle.place.Workspace;
import vornalix.bundle.request.Application;
import vornalix.bundle.request.ExtraLauncher;
import vornalix.bundle.request.Inputs;
import vornalix.bundle.request.RuntimePlan;
import vornalix.bundle.runtime.ArchiveKind;
import vornalix.bundle.runtime.BaseArchives;
import vornalix.bundle.runtime.JavaRuntime;
import vornalix.bundle.runtime.JdkTools;
import vornalix.bundle.runtime.Jmods;
import vornalix.bundle.runtime.LauncherFit;
import vornalix.bundle.runtime.RuntimeCache;
import vornalix.bundle.runtime.RuntimeImage;
import vornalix.bundle.runtime.RuntimeLink;
import vornalix.bundle.train.Training;
import vornalix.bundle.train.TrainingDisplay;

public final class Bundler {
    /** How a runtime copied whole is made smaller, for the line that says its size. */
    private static final String NARROWING = Options.JMODS + " with the same JDK's jmods links only the modules"
            + " the application needs instead";

    private final Inputs in;
    /** The application; once its modules are linked into the runtime, as it then ships. */
    private Application app;
    private final Output output;
    /** Whether the runtime holds the application's modules, which then ship in no module path. */
    private boolean modulesInRuntime;
    /** The display of the training runs, decided before anything is made. */
    private TrainingDisplay display;
    /** The runtime cache once judged as a write target: null when there is none or it is refused. */
    private RuntimeCache cache;
    private boolean cacheJudged;
    /** The jmods jlink reads, once unpacked when they were given as an archive. */
    private Jmods jmods;

    public Bundler(Inputs in, Output output) {
        this.in = in;
        this.app = in.app();
        this.output = output;
    }

    public void make() {
        app.notices().forEach(output::say);
        in.shipping().notices().forEach(output::say);
        List<Path> beside = new ArrayList<>();
        if (in.shipping().zip() != null) {
            beside.add(in.shipping().zip());
        }
        if (in.shipping().dmg() != null) {
            beside.add(in.shipping().dmg().file());
        }
        try (Workspace ws = Workspace.open(in.placement(), beside, output)) {
            Path contents = ws.bundle.resolve("Contents");
            Path appDir = contents.resolve("app");
            Path home = contents.resolve("runtime/Contents/Home");
            FileOps.makeDirs(contents.resolve("MacOS"));
            FileOps.makeDirs(home.getParent());
            FileOps.makeDirs(appDir);

            // The runtime's modules, and so whether the training needs a display, are known
            // before anything is copied or linked.
            RuntimePlan plan = in.runtime();
            List<String> modules = plan.image() == null
                    ? ModuleSelection.choose(plan, app, new JdkTools(plan.jdk(), ws.scratch), ws.scratch) : null;
            display = TrainingDisplay.decide(in.training().train(), app.jvmOptions(),
                    modules != null ? modules : plan.image().modules(), System.getenv(), System.getProperty("os.name", ""));
            copyApplication(appDir);
            FileTime time = BundleTimes.of(appDir, Instant.now(), output::say);
            in.shipping().writeIcons(contents);
            stopWhenInterrupted();
            JavaRuntime runtime = makeRuntime(modules, home, ws.scratch);
            stopWhenInterrupted();
            if (modulesInRuntime) {
                FileOps.deleteTree(appDir.resolve("mods"));
                app = app.withModulesInRuntime();
            }
            Path exe = contents.resolve("MacOS").resolve(app.name());
            LauncherFit fit = installLauncher(exe, home);
            boolean forMac = fit.binary().os() == BinaryInfo.Os.MACOS;

            Path cfg = appDir.resolve(app.name() + ".cfg");
            writeConfig(cfg, List.of());
            // The other entry points: copies of the launcher, each with its own configuration.
            for (ExtraLauncher l : in.shipping().launchers()) {
                FileOps.copyFile(exe, contents.resolve("MacOS").resolve(l.name()));
                FileOps.write(appDir.resolve(l.name() + ".cfg"), app.launcherConfig(l));
            }
            InfoPlist.App keys = new InfoPlist.App(app.name(), app.id(), app.version(), forMac ? fit.minimumSystemVersion() : null);
            FileOps.write(contents.resolve("Info.plist"), InfoPlist.application(keys, in.shipping().plistEntries(app.id())));
            FileOps.write(contents.resolve("runtime/Contents/Info.plist"), InfoPlist.runtime(app.id(), runtime.version()));
            // The archive records the jars' times: they are the ones the zip restores.
            BundleTimes.stamp(ws.bundle, time);
            Archives.Zipped zipped = null;
            boolean signed;
            if (in.training().train()) {
                try {
                    Training training = new Training(app, in.training(), ws, runtime, display, this::writeConfig, output);
                    // The display of the runs is up from the training to the end of the proof.
                    display.start(ws.scratch);
                    ArchiveKind kind = training.train();
                    stopWhenInterrupted();
                    // The other entry points start without the cache, from the base archive.
                    Path baseArchives = kind == ArchiveKind.AOT_CACHE && in.shipping().launchers().isEmpty()
                            ? BaseArchives.moveAside(home, ws.spare("base-archives")) : null;
                    signed = seal(ws, time);
                    if (kind != null) {
                        // The proof starts what ships: the zip, when there is one, is the one placed.
                        zipped = Archives.writeZip(in.shipping(), ws);
                        if (!training.prove(zipped != null ? zipped.staged() : null)) {
                            zipped = null;
                            if (baseArchives != null) {
                                BaseArchives.putBack(baseArchives, home);
                            }
                            // Signed again, once the configuration changed; said once.
                            if (signed) {
                                in.signing().sign(app.name(), in.shipping(), ws.bundle, ws.scratch, output);
                            }
                            BundleTimes.stamp(ws.bundle, time);
                            FileOps.settleModes(ws.bundle);
                        }
                    }
                    stopWhenInterrupted();
                } finally {
                    display.close();
                }
            } else {
                signed = seal(ws, time);
            }
            stopWhenInterrupted();
            List<Workspace.Staged> dmg = Archives.stageDmg(in.shipping(), ws, in.signing().identity(), output);
            if (!dmg.isEmpty()) {
                // Again for the ticket a notarized disk image stapled to the bundle, which the
                // zip then holds too.
                BundleTimes.stamp(ws.bundle, time);
                FileOps.settleModes(ws.bundle);
                if (in.shipping().notary() != null) {
                    zipped = null;
                }
            }
            stopWhenInterrupted();
            List<Workspace.Staged> files = new ArrayList<>(Archives.stageZip(in.shipping(), ws, app.name(), time, zipped, output));
            files.addAll(dmg);
            stopWhenInterrupted();
            ws.place(in.where().force(), files);
            files.forEach(f -> output.say(f.done()));
            output.say("made " + ws.out + " for " + runsOn(fit, signed));
        }
    }

    /** The bundle signed, with its one time and its modes, as it ships; whether it was signed. */
    private boolean seal(Workspace ws, FileTime time) {
        boolean signed = in.signing().sign(app.name(), in.shipping(), ws.bundle, ws.scratch, output);
        BundleTimes.stamp(ws.bundle, time);
        settleModes(ws.bundle);
        return signed;
    }

    /**
     * Ends the run, as a signal would, when its thread was interrupted: what it made is removed
     * on the way out. The thread stays interrupted, for its caller.
     */
    static void stopWhenInterrupted() {
        if (Thread.currentThread().isInterrupted()) {
            throw new BundleException("interrupted");
        }
    }

    /**
     * The launcher as Contents/MacOS/Name, only its slices of the runtime's architectures;
     * returns its fit, which gives the oldest macOS the bundle runs on.
     */
    LauncherFit installLauncher(Path exe, Path home) {
        RuntimePlan plan = in.runtime();
        LauncherFit fit = plan.launcherFit() != null ? plan.launcherFit() : plan.launcherFit(RuntimeImage.locate(Options.RUNTIME_IMAGE.name(), home));
        fit.write(exe);
        return fit;
    }

    /**
     * What the bundle runs on: "macOS arm64, x86_64 (not signed, not trained)" for one made where
     * its runtime cannot run, "Linux x86_64 (this machine)".
     */
    private String runsOn(LauncherFit fit, boolean signed) {
        List<String> notes = new java.util.ArrayList<>();
        boolean runsHere = in.runtime().runsHere();
        if (runsHere) {
            notes.add("this machine");
        }
        if (fit.binary().os() == BinaryInfo.Os.MACOS) {
            notes.add(signed ? "signed as " + in.signing().identity() : "not signed");
        }
        if (!runsHere) {
            // Training runs the bundle's JVM, which this machine cannot.
            notes.add("not trained");
        }
        return fit.binary().os() + " " + String.join(", ", new java.util.TreeSet<>(fit.architectures()))
                + (notes.isEmpty() ? "" : " (" + String.join(", ", notes) + ")");
    }

    /**
     * The jars, the splash screen and the shipped content; they keep their modification times,
     * which archives check.
     */
    void copyApplication(Path appDir) {
        List<Path> jars = new ArrayList<>(app.jars());
        List<String> names = new ArrayList<>(app.jarNames());
        app.classPath().reached().forEach(r -> {
            jars.add(r.facts().file());
            names.add(r.name());
        });
        for (int i = 0; i < jars.size(); i++) {
            Path j = jars.get(i);
            String classPath = app.classPath().rewrites().get(j);
            if (classPath != null) {
                ManifestClassPath.rewrite(j, appDir.resolve(names.get(i)), classPath);
            } else {
                FileOps.copyFile(j, appDir.resolve(names.get(i)));
            }
        }
        if (!app.moduleJars().isEmpty()) {
            FileOps.makeDirs(appDir.resolve("mods"));
            for (Path j : app.moduleJars()) {
                FileOps.copyFile(j, appDir.resolve("mods").resolve(j.getFileName().toString()));
            }
        }
        if (app.splash() != null) {
            FileOps.copyFile(app.splash(), appDir.resolve(app.splash().getFileName().toString()));
        }
        in.shipping().splashFiles().forEach((file, bytes) -> FileOps.write(appDir.resolve(file), bytes));
        in.shipping().appContent().copyInto(appDir);
    }

    /** The runtime at {@code home} of {@code modules} (null: the one used as it is), with its base class-data archives. */
    JavaRuntime makeRuntime(List<String> modules, Path home, Path scratch) {
        long started = System.nanoTime();
        RuntimePlan plan = in.runtime();
        JavaRuntime image = plan.image();
        if (image == null) {
            JdkTools tools = new JdkTools(plan.jdk(), scratch);
            // The JVM checks the module path an AOT cache was made with exactly, so no cache of a
            // module path survives the bundle's move; a runtime's own modules do.
            boolean linkable = plan.runsHere() && plan.jmods() == null && in.training().train()
                    && app.mainModule() != null && !app.moduleJars().isEmpty();
            List<String> appModules = linkable ? app.explicitModules() : List.of();
            if (linkable && appModules.isEmpty()) {
                output.say("the application's modules stay on its module path: jlink links no automatic module"
                        + " (a jar without module-info.class) into a runtime");
            }
            List<String> linked = modules;
            Boolean cached = null;
            if (!appModules.isEmpty()) {
                linked = new ArrayList<>(modules);
                linked.addAll(appModules);
                try {
                    cached = link(linked, app.moduleJars(), home, scratch, tools);
                    modulesInRuntime = true;
                } catch (BundleException e) {
                    if (Thread.currentThread().isInterrupted()) {
                        throw e;
                    }
                    FileOps.deleteTree(home);
                    output.say("the application's modules stay on its module path: " + e.getMessage());
                    linked = modules;
                }
            }
            if (cached == null) {
                cached = link(modules, List.of(), home, scratch, tools);
            }
            JavaRuntime jdk = plan.jdk();
            String from = jdk.version().isEmpty() ? "the JDK " + jdk.home() : "JDK " + jdk.version();
            if (plan.jmods() != null) {
                from = "the " + plan.jmods().describe() + " with the jlink of " + from + " " + jdk.home();
            }
            output.phase("runtime: " + String.join(",", linked) + " by jlink from " + from + ", "
                    + plan.compression().describe() + (cached ? ", kept from an earlier run" : "")
                    + (plan.runsHere() ? "" : "; nothing of it runs on this machine"), started);
            return JavaRuntime.at(home);
        }
        RuntimeImage.copy(Options.RUNTIME_IMAGE.name(), image, home);
        if (image.binary().os() == BinaryInfo.Os.LINUX) {
            RuntimeLink.linkLauncherLibrary(home);
        }
        JavaRuntime runtime = JavaRuntime.at(home);
        if (!image.runsHere()) {
            output.phase("runtime: the " + image.describe() + ", as it is (" + RuntimeImage.megabytes(home)
                    + "; " + NARROWING + "); nothing of it runs on this machine", started);
        } else if (Files.exists(home.resolve(BaseArchives.DEFAULT_ARCHIVE))) {
            output.phase("runtime: the " + image.describe() + ", as it is, with its class-data archive", started);
        } else {
            BaseArchives.dump(runtime, app.jvmOptions(), scratch);
            output.phase("runtime: the " + image.describe() + ", as it is", started);
        }
        return runtime;
    }

    /**
     * Links the runtime of {@code modules} into {@code home}, or copies it from the cache; with
     * {@code moduleJars}, the modules they hold too. Returns whether it came from the cache.
     */
    private boolean link(List<String> modules, List<Path> moduleJars, Path home, Path scratch, JdkTools tools) {
        RuntimePlan plan = in.runtime();
        RuntimeCache cache = judgedCache();
        // The jmods of another system's JDK make another runtime, which no archive is dumped for.
        String key = cache == null ? null : cache.key(plan.jdk().home(),
                plan.jmods() == null ? null : plan.jmods().dir(),
                RuntimeLink.args(modules, moduleJars, plan.jdk(), plan.jmods(), plan.compression(), plan.locales()),
                plan.runsHere() ? BaseArchives.dumpOptions(app.jvmOptions()) : List.of("none"), moduleJars);
        if (key != null && cache.copyTo(key, home)) {
            return true;
        }
        if (jmods == null && plan.jmods() != null) {
            jmods = plan.jmods().unpackedIn(scratch);
        }
        JavaRuntime runtime = RuntimeLink.make(modules, moduleJars, plan.jdk(), jmods, plan.compression(),
                plan.locales(), home, tools);
        if (plan.runsHere()) {
            BaseArchives.dump(runtime, app.jvmOptions(), scratch);
        }
        if (key != null) {
            cache.keep(key, home, output);
        }
        return false;
    }

    /**
     * The cache at its physical place, judged as every place the tool writes: one that is, holds
     * or lies inside an input or lies inside OUT is not used, in one line, and the run goes on.
     */
    private RuntimeCache judgedCache() {
        if (!cacheJudged) {
            cacheJudged = true;
            RuntimeCache given = in.runtime().cache();
            if (given != null) {
                String what = "the runtime cache";
                try {
                    Path dir = Placement.physical(what + " " + given.dir(), given.dir());
                    in.placement().judge(what, given.dir().toString(), dir, false);
                    cache = new RuntimeCache(dir);
                } catch (BundleException e) {
                    output.say(e.getMessage() + "; the runtime is made without the cache");
                }
            }
        }
        return cache;
    }

    /**
     * The modes a bundle needs, whatever the umask and the inputs' modes: a world-writable
     * configuration would let anyone add Java options. Special bits are dropped, not refused:
     * they come with files from shared directories and mean nothing inside a bundle.
     */
    private void settleModes(Path bundle) {
        List<Path> special = FileOps.settleModes(bundle);
        if (!special.isEmpty()) {
            output.say("dropped the setuid, setgid and sticky bits of " + bundle.relativize(special.get(0))
                    + (special.size() > 1 ? " and " + (special.size() - 1) + " more" : "")
                    + ": a bundle's files have none");
        }
    }

    void writeConfig(Path cfg, List<String> extraOptions) {
        FileOps.write(cfg, app.launcherConfig(extraOptions));
    }
}
