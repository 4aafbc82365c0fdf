// What to make, from the command line: every input checked, by the class of its concern, before
// anything is built.
package vornalix.bundle.request;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.function.Consumer;
import vornalix.bundle.mac.DocumentTypes;
import vornalix.bundle.options.OptionTable;
import vornalix.bundle.options.Options;
import vornalix.bundle.place.Placement;

/**
 * A checked request: where to put the bundle, what the application is, what its runtime is made
 * of, how it is trained, what it ships and how it is signed, and where the run may write.
 */
public record Inputs(Destination where, Application app, RuntimePlan runtime, TrainingPlan training, Shipping shipping,
        SigningRequest signing, Placement placement) {

    /** The request; {@code say} tells what was done before it was checked (a bundle put back). */
    public static Inputs from(Options.Parsed p, Map<String, String> env, Installed installed, Consumer<String> say) {
        Destination where = Destination.from(p, say);
        TrainingPlan training = TrainingPlan.from(p, where);
        Application given = Application.from(p, where);
        Shipping shipping = Shipping.from(p, where, given, training, env);
        // Nothing given is written: judged before the runtime is read (OUT inside it would be
        // copied into itself), and again with what it reads.
        Placement asGiven = placement(p, installed, where, shipping, null);
        judgeTargets(asGiven, p, where, shipping);
        training.judgeTargets(p, asGiven);
        RuntimePlan runtime = RuntimePlan.from(p, env, installed, training);
        SigningRequest signing = SigningRequest.from(p, installed);
        Placement placement = placement(p, installed, where, shipping, runtime);
        judgeTargets(placement, p, where, shipping);
        training.judgeTargets(p, placement);
        signing.refuseWhereNothingSigns();
        Application app = given.started(runtime, shipping, training);
        return new Inputs(where, app, runtime, training, shipping, signing, placement);
    }

    /**
     * The inputs of a run: every file and directory it reads, as the command line names them;
     * {@code runtime} is null before the runtime is read (the given --runtime-image counts then).
     */
    private static Placement placement(Options.Parsed p, Installed installed, Destination where, Shipping shipping,
            RuntimePlan runtime) {
        List<Placement.Given> given = new ArrayList<>();
        // Every file or directory an option names for the run to read, from the table.
        for (Options.Option option : Options.TABLE) {
            for (String v : option.pathUse() == OptionTable.PathUse.READ ? p.all(option) : List.<String>of()) {
                Placement.add(given, option + " " + v, Path.of(v));
            }
        }
        if (!p.has(Options.LAUNCHER) && installed.launcher() != null) {
            Placement.add(given, "the installed launcher " + installed.launcher(), installed.launcher());
        }
        if (!p.has(Options.LAUNCHER) && installed.macosLauncher() != null) {
            Placement.add(given, "the installed macOS launcher " + installed.macosLauncher(),
                    installed.macosLauncher());
        }
        if (!p.has(Options.ENTITLEMENTS) && installed.entitlements() != null) {
            Placement.add(given, "the installed entitlements " + installed.entitlements(), installed.entitlements());
        }
        if (runtime != null && runtime.image() != null) {
            Placement.add(given, Options.RUNTIME_IMAGE + " " + p.value(Options.RUNTIME_IMAGE).get(),
                    runtime.image().home());
        }
        if (runtime != null && runtime.jdk() != null) {
            Placement.add(given, "the JDK " + runtime.jdk().home(), runtime.jdk().home());
        }
        for (DocumentTypes.DocumentType t : shipping.documentTypes()) {
            t.icon().ifPresent(icon -> Placement.add(given, Options.FILE_TYPE + " " + t.value(), icon));
        }
        return new Placement(where.out(), given);
    }

    /** Judges what the run writes beside the bundle: OUT itself, the zip, the disk image. */
    private static void judgeTargets(Placement placement, Options.Parsed p, Destination where, Shipping shipping) {
        placement.judge("OUT", where.given(), where.out(), true);
        if (shipping.zip() != null) {
            placement.judge(Options.ZIP.name(), p.value(Options.ZIP).get(), shipping.zip(), false);
        }
        if (shipping.dmg() != null) {
            placement.judge(Options.DMG.name(), p.value(Options.DMG).get(), shipping.dmg().file(), false);
        }
    }
}
