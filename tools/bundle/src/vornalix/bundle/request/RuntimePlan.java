// What the bundle's runtime is made of: the JDK jlink runs from, or a runtime used as it is, the
// modules asked for, and the launcher fitted to it.
package vornalix.bundle.request;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.Set;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Checks;
import vornalix.bundle.macho.BinaryInfo;
import vornalix.bundle.options.Options;
import vornalix.bundle.runtime.Compression;
import vornalix.bundle.runtime.JavaRuntime;
import vornalix.bundle.runtime.Jdk;
import vornalix.bundle.runtime.JdkModules;
import vornalix.bundle.runtime.Jmods;
import vornalix.bundle.runtime.LauncherFit;
import vornalix.bundle.runtime.RuntimeCache;
import vornalix.bundle.runtime.RuntimeImage;

/**
 * The runtime request. {@code image} is the runtime of --runtime-image, used as it is, and
 * {@code launcherFit} the launcher's fit to it; both are null when jlink makes the runtime from
 * {@code jdk} (the launcher is then fitted to what it made), and {@code jdk} is null otherwise.
 * The fit is null too for a runtime in an archive, fitted once it is unpacked. {@code jmods} are
 * the jmods jlink links from, by {@code jdk}'s jlink of their version; null: {@code jdk}'s own.
 * {@code jdkModules} are the modules the runtime has, or the JDK can link; {@code modules} is
 * null when the runtime's modules are to be found; {@code compression} is how jlink compresses
 * its modules; {@code cache} keeps what jlink made for later runs, null with --no-cache or no home.
 */
public record RuntimePlan(JavaRuntime jdk, JavaRuntime image, Path launcher, boolean launcherGiven, LauncherFit launcherFit,
        Set<String> jdkModules, List<String> modules, List<String> addModules, Compression compression,
        List<String> locales, boolean rewriteClassPath, RuntimeCache cache, Jmods jmods) {

    public RuntimePlan {
        jdkModules = Set.copyOf(jdkModules);
        modules = modules == null ? null : List.copyOf(modules);
        addModules = List.copyOf(addModules);
        locales = locales == null ? null : List.copyOf(locales);
    }

    public static RuntimePlan from(Options.Parsed p, Map<String, String> env, Installed installed,
            TrainingPlan training) {
        // A runtime used as it is: its modules are what they are, and it runs here or not at all.
        JavaRuntime image = p.value(Options.RUNTIME_IMAGE).map(d -> RuntimeImage.locate(Options.RUNTIME_IMAGE.name(),
                Path.of(d))).orElse(null);
        // Or jlinked from the jmods of the JDK it is for, by a jlink of their version.
        Jmods jmods = p.value(Options.JMODS).map(d -> Jmods.read(Options.JMODS.name(), Path.of(d))).orElse(null);
        JavaRuntime jdk = image != null ? null
                : jmods != null ? jmods.linker(Options.JDK.name(), p.value(Options.JDK), env.get("JAVA_HOME"))
                : Jdk.locate(Options.JDK.name(), p.value(Options.JDK), env.get("JAVA_HOME"));
        // Without --launcher, the installed launcher for the runtime's system.
        BinaryInfo.Os os = image != null ? image.binary().os() : jmods != null ? jmods.binary().os() : null;
        Path launcher = p.value(Options.LAUNCHER).map(s -> Checks.inputFile(Options.LAUNCHER.name(), s))
                .orElseGet(() -> os == null ? installed.launcherOrRefuse() : installed.launcherFor(os));
        if (!Files.isExecutable(launcher)) {
            throw new BundleException(Options.LAUNCHER + " " + launcher + ": not executable");
        }
        boolean given = p.has(Options.LAUNCHER);
        LauncherFit fit = null;
        Set<String> jdkModules;
        int feature;
        if (image != null) {
            if (training.train() && !image.runsHere()) {
                throw new BundleException(Options.TRAIN + ": the " + image.describe()
                        + " cannot run on this machine, and nothing of it is run here");
            }
            fit = launcherFit(given, launcher, image);
            if (image.packed()) {
                // Fitted again to the runtime unpacked, whose libraries give its minimum macOS.
                fit = null;
            }
            jdkModules = image.modules();
            feature = image.feature();
        } else {
            // Refused now rather than after jlink; the bundle gets the fit to what jlink makes.
            launcherFit(given, launcher, jmods != null ? jmods.target() : jdk);
            jdkModules = jmods != null ? jmods.modules() : JdkModules.names(jdk);
            feature = jdk.feature();
            if (training.train() && jmods != null && !jmods.target().runsHere()) {
                throw new BundleException(Options.TRAIN + ": the runtime of the " + jmods.describe()
                        + " cannot run on this machine, and nothing of it is run here");
            }
        }
        if (training.train()) {
            TrainingChecks.runtime(feature, image != null);
        }
        List<String> modules = p.value(Options.MODULES).map(RuntimePlan::moduleList).orElse(null);
        List<String> addModules = new ArrayList<>();
        p.all(Options.ADD_MODULES).forEach(l -> addModules.addAll(moduleList(l)));
        for (String m : addModules) {
            if (!jdkModules.contains(m)) {
                throw new BundleException(Options.ADD_MODULES + " " + m + ": the JDK " + jdk.home()
                        + " has no such module");
            }
        }
        List<String> locales = p.value(Options.LOCALES).map(l -> locales(l, modules)).orElse(null);
        return new RuntimePlan(jdk, image, launcher, given, fit, jdkModules, modules, addModules,
                Compression.from(Options.COMPRESS.name(), p.value(Options.COMPRESS)), locales,
                p.has(Options.REWRITE_CLASS_PATH), p.has(Options.NO_CACHE) || jmods != null ? null
                        : RuntimeCache.of(env, System.getProperty("os.name", "")), jmods);
    }

    /**
     * Whether this machine can run the bundle's runtime, and so dump its archive and train it: a
     * runtime linked from the host JDK can, one used as it is or linked from jmods when it is for
     * this machine.
     */
    public boolean runsHere() {
        if (image != null) {
            return image.runsHere();
        }
        return jmods == null || jmods.target().runsHere();
    }

    /** The language tags or ranges of --locales, which jlink's locale plugin keeps. */
    private static List<String> locales(String list, List<String> modules) {
        if (modules != null && !modules.contains("jdk.localedata")) {
            throw new BundleException(Options.LOCALES + " keeps locale data of the module jdk.localedata, which "
                    + Options.MODULES + " leaves out");
        }
        List<String> tags = moduleList(list);
        if (tags.isEmpty()) {
            throw new BundleException(Options.LOCALES + " is empty: give language tags, such as en,ja,fr-*");
        }
        for (String t : tags) {
            if (!t.matches("[A-Za-z0-9*]{1,8}(-[A-Za-z0-9*]{1,8})*")) {
                throw new BundleException(Options.LOCALES + " " + Checks.printable(t)
                        + ": not a language tag or range (en, ja-JP, fr-*)");
            }
        }
        return tags;
    }

    /** The runtime's Java feature version, 0 when unknown. */
    int feature() {
        return image != null ? image.feature() : jdk.feature();
    }

    /** The launcher's fit to a runtime, or a refusal that names both. */
    public static LauncherFit launcherFit(boolean given, Path launcher, JavaRuntime runtime) {
        return LauncherFit.of(Options.LAUNCHER.name(), given ? Options.LAUNCHER.name() : "the installed launcher",
                launcher,
                runtime);
    }

    /** The fit of this request's launcher to the runtime jlink made. */
    public LauncherFit launcherFit(JavaRuntime made) {
        return launcherFit(launcherGiven, launcher, made);
    }

    private static List<String> moduleList(String list) {
        List<String> names = new ArrayList<>();
        for (String m : list.split(",")) {
            if (!m.strip().isEmpty()) {
                names.add(m.strip());
            }
        }
        return names;
    }
}
