// What to make, from the command line: every input checked, by the class of its concern, before
// anything is built.
package vornalix.bundle;

import java.util.Map;

/**
 * A checked request: where to put the bundle, what the application is, what its runtime is made
 * of, how it is trained, what it ships and how it is signed, and where the run may write.
 */
record Inputs(Destination where, Application app, RuntimePlan runtime, TrainingPlan training, Shipping shipping,
        Signing.Request signing, Placement placement) {

    static Inputs from(Options.Parsed p, Map<String, String> env, Installed installed) {
        Destination where = Destination.from(p);
        TrainingPlan training = TrainingPlan.from(p, where);
        Application given = Application.from(p, where);
        Shipping shipping = Shipping.from(p, where, given, training, env);
        // Nothing given is written: judged before the runtime is read (OUT inside it would be
        // copied into itself), and again with what it reads.
        Placement.of(p, installed, where, shipping, null).judgeTargets(p, where, shipping);
        RuntimePlan runtime = RuntimePlan.from(p, env, installed, training);
        Signing.Request signing = Signing.Request.from(p, installed);
        Placement placement = Placement.of(p, installed, where, shipping, runtime);
        placement.judgeTargets(p, where, shipping);
        signing.refuseWhereNothingSigns();
        Application app = given.started(runtime, shipping, training);
        return new Inputs(where, app, runtime, training, shipping, signing, placement);
    }
}
