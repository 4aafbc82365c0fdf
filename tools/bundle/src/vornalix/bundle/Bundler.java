// The bundle, step by step, in a workspace beside OUT that is moved into place at the end.
package vornalix.bundle;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.util.ArrayList;
import java.util.List;

final class Bundler {
    private final Inputs in;
    private final Application app;
    private final Output output;
    /** The display of the training runs, decided before anything is made. */
    private TrainingDisplay display;

    Bundler(Inputs in, Output output) {
        this.in = in;
        this.app = in.app();
        this.output = output;
    }

    void make() {
        app.notices().forEach(output::say);
        in.shipping().notices().forEach(output::say);
        try (Workspace ws = Workspace.open(in.placement(), output)) {
            if (in.where().recovered() != null) {
                output.say(in.where().recovered());
            }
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
            FileTime time = BundleTimes.of(appDir);
            in.shipping().writeIcons(contents);
            stopWhenInterrupted();
            JavaRuntime runtime = makeRuntime(modules, home, ws.scratch);
            stopWhenInterrupted();
            Path exe = contents.resolve("MacOS").resolve(app.name());
            LauncherFit fit = installLauncher(exe, home);
            boolean forMac = fit.binary().os() == BinaryInfo.Os.MACOS;

            Path cfg = appDir.resolve(app.name() + ".cfg");
            writeConfig(cfg, List.of());
            // The other entry points: copies of the launcher, each with its own configuration.
            for (ExtraLauncher l : in.shipping().launchers()) {
                FileOps.copyFile(exe, contents.resolve("MacOS").resolve(l.name()));
                FileOps.write(appDir.resolve(l.name() + ".cfg"), LauncherConfig.text(app, l));
            }
            FileOps.write(contents.resolve("Info.plist"), InfoPlist.application(app, in.shipping(), forMac ? fit.minimumSystemVersion() : null));
            FileOps.write(contents.resolve("runtime/Contents/Info.plist"), InfoPlist.runtime(app, runtime));
            // The archive records the jars' times: they are the ones the zip restores.
            BundleTimes.stamp(ws.bundle, time);
            if (in.training().train()) {
                try (TrainingDisplay shown = display) {
                    shown.start(ws.scratch);
                    new Training(app, in.training(), in.shipping().zip() != null, ws, runtime, shown,
                            this::writeConfig, output).run();
                }
                stopWhenInterrupted();
            }
            boolean signed = Signing.sign(in.signing(), app.name(), in.shipping(), ws.bundle, ws.scratch, output);
            BundleTimes.stamp(ws.bundle, time);
            settleModes(ws.bundle);
            stopWhenInterrupted();
            List<Workspace.Staged> dmg = in.shipping().stageDmg(ws, in.signing().identity(), output);
            if (!dmg.isEmpty()) {
                // Again for the ticket a notarized disk image stapled to the bundle.
                BundleTimes.stamp(ws.bundle, time);
                FileOps.settleModes(ws.bundle);
            }
            stopWhenInterrupted();
            List<Workspace.Staged> files = new ArrayList<>(in.shipping().stageZip(ws, app.name(), time, output));
            files.addAll(dmg);
            stopWhenInterrupted();
            ws.place(in.where().force(), files);
            output.say("made " + ws.out + " for " + runsOn(fit, signed));
            files.forEach(f -> output.say(f.done()));
        }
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
        LauncherFit fit = plan.launcherFit() != null ? plan.launcherFit() : plan.launcherFit(RuntimeImage.locate(home));
        fit.write(exe);
        return fit;
    }

    /** What the bundle runs on: "macOS arm64, x86_64 (not signed)", "Linux x86_64 (this machine)". */
    private String runsOn(LauncherFit fit, boolean signed) {
        List<String> notes = new java.util.ArrayList<>();
        if (in.runtime().image() == null || in.runtime().image().runsHere()) {
            notes.add("this machine");
        }
        if (fit.binary().os() == BinaryInfo.Os.MACOS) {
            notes.add(signed ? "signed as " + in.signing().identity() : "not signed");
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
            JavaRuntime runtime = RuntimeLink.make(modules, plan, home, tools);
            BaseArchives.dump(runtime, app.jvmOptions(), scratch);
            JavaRuntime jdk = plan.jdk();
            output.phase("runtime: " + String.join(",", modules) + " by jlink from "
                    + (jdk.version().isEmpty() ? "the JDK " + jdk.home() : "JDK " + jdk.version()) + ", "
                    + plan.compression().describe(), started);
            return runtime;
        }
        RuntimeImage.copy(image, home);
        if (image.binary().os() == BinaryInfo.Os.LINUX) {
            RuntimeLink.linkLauncherLibrary(home);
        }
        JavaRuntime runtime = JavaRuntime.at(home);
        if (!image.runsHere()) {
            output.phase("runtime: the " + image.describe() + ", as it is; nothing of it runs on this machine", started);
        } else if (Files.exists(home.resolve(BaseArchives.DEFAULT_ARCHIVE))) {
            output.phase("runtime: the " + image.describe() + ", as it is, with its class-data archive", started);
        } else {
            BaseArchives.dump(runtime, app.jvmOptions(), scratch);
            output.phase("runtime: the " + image.describe() + ", as it is", started);
        }
        return runtime;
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
        FileOps.write(cfg, LauncherConfig.text(app, extraOptions));
    }
}
