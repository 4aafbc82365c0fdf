// The bundle, step by step, in a workspace beside OUT that is moved into place at the end.
package vornalix.bundle;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.util.List;

final class Bundler {
    private final Inputs in;

    Bundler(Inputs in) {
        this.in = in;
    }

    void make() {
        try (Workspace ws = Workspace.open(in.out())) {
            Path contents = ws.bundle.resolve("Contents");
            Path appDir = contents.resolve("app");
            Path home = contents.resolve("runtime/Contents/Home");
            FileOps.makeDirs(contents.resolve("MacOS"));
            FileOps.makeDirs(home.getParent());
            FileOps.makeDirs(appDir);

            copyApplication(appDir);
            FileTime time = BundleTimes.of(appDir);
            in.shipping().writeIcons(contents);
            JavaRuntime runtime = makeRuntime(appDir, home, ws.scratch);
            Path exe = contents.resolve("MacOS").resolve(in.name());
            String minimumSystem = installLauncher(exe, home);

            Path cfg = appDir.resolve(in.name() + ".cfg");
            writeConfig(cfg, List.of());
            // The other entry points: copies of the launcher, each with its own configuration.
            for (ExtraLauncher l : in.shipping().launchers()) {
                FileOps.copyFile(exe, contents.resolve("MacOS").resolve(l.name()));
                FileOps.write(appDir.resolve(l.name() + ".cfg"), LauncherConfig.text(in, l));
            }
            FileOps.write(contents.resolve("Info.plist"), InfoPlist.application(in, minimumSystem));
            FileOps.write(contents.resolve("runtime/Contents/Info.plist"), InfoPlist.runtime(in, runtime));
            // The archive records the jars' times: they are the ones the zip restores.
            BundleTimes.stamp(ws.bundle, time);
            if (in.train()) {
                new Training(in, ws, runtime, this::writeConfig).run();
            }
            Signing.sign(in, ws.bundle, ws.scratch);
            BundleTimes.stamp(ws.bundle, time);
            Path dmg = in.shipping().stageDmg(ws, in.signId());
            if (dmg != null) {
                // Again for the ticket a notarized disk image stapled to the bundle.
                BundleTimes.stamp(ws.bundle, time);
            }
            Path zip = in.shipping().stageZip(ws, in.name(), time);
            ws.place(in.force());
            Main.say("made " + ws.out);
            in.shipping().placeZip(zip);
            in.shipping().placeDmg(dmg);
        }
    }

    /**
     * The launcher as Contents/MacOS/Name, only its slices of the runtime's architectures;
     * returns the oldest macOS the bundle runs on.
     */
    String installLauncher(Path exe, Path home) {
        LauncherFit fit = in.launcherFit() != null ? in.launcherFit() : in.launcherFit(RuntimeImage.locate(home));
        fit.write(exe);
        return fit.minimumSystemVersion();
    }

    /**
     * The jars, the splash screen and the shipped content; they keep their modification times,
     * which archives check.
     */
    void copyApplication(Path appDir) {
        for (Path j : in.jars()) {
            FileOps.copyFile(j, appDir.resolve(j.getFileName().toString()));
        }
        if (!in.moduleJars().isEmpty()) {
            FileOps.makeDirs(appDir.resolve("mods"));
            for (Path j : in.moduleJars()) {
                FileOps.copyFile(j, appDir.resolve("mods").resolve(j.getFileName().toString()));
            }
        }
        if (in.splash() != null) {
            FileOps.copyFile(in.splash(), appDir.resolve(in.splash().getFileName().toString()));
        }
        in.shipping().splashFiles().forEach((file, bytes) -> FileOps.write(appDir.resolve(file), bytes));
        in.appContent().copyInto(appDir);
    }

    /** The runtime at {@code home}, with its base class-data archives. */
    JavaRuntime makeRuntime(Path appDir, Path home, Path scratch) {
        RuntimeImage image = in.runtimeImage();
        if (image == null) {
            JavaRuntime runtime = RuntimeLink.make(in, appDir, home, new JdkTools(in.jdk(), scratch));
            BaseArchives.dump(runtime, in.jvmOptions(), scratch);
            return runtime;
        }
        image.copyTo(home);
        if (image.binary().os() == BinaryInfo.Os.LINUX) {
            RuntimeLink.linkLauncherLibrary(home);
        }
        JavaRuntime runtime = JavaRuntime.at(home);
        if (!image.runsHere()) {
            Main.say("runtime: the " + image.describe() + ", as it is; nothing of it runs on this machine");
        } else if (Files.exists(home.resolve(BaseArchives.DEFAULT_ARCHIVE))) {
            Main.say("runtime: the " + image.describe() + ", as it is, with its class-data archive");
        } else {
            Main.say("runtime: the " + image.describe() + ", as it is");
            BaseArchives.dump(runtime, in.jvmOptions(), scratch);
        }
        return runtime;
    }

    void writeConfig(Path cfg, List<String> extraOptions) {
        FileOps.write(cfg, LauncherConfig.text(in, extraOptions));
    }
}
