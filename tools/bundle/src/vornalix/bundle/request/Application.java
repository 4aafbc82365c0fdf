// What the bundle holds of the application: its names, its jars and how it starts, checked
// against the runtime it gets before anything is made.
package vornalix.bundle.request;

import java.lang.module.FindException;
import java.lang.module.ModuleDescriptor;
import java.lang.module.ModuleFinder;
import java.lang.module.ModuleReference;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Checks;
import vornalix.bundle.jar.JarFacts;
import vornalix.bundle.jar.ManifestClassPath;
import vornalix.bundle.mac.BundleNames;
import vornalix.bundle.mac.IconSplash;
import vornalix.bundle.mac.LauncherConfig;
import vornalix.bundle.mac.Splash;
import vornalix.bundle.options.Options;
import vornalix.bundle.runtime.ArchiveKind;
import vornalix.bundle.runtime.JavaRuntime;

/**
 * The application. {@code main} and {@code mainModule} are null when not given; {@code
 * startClass} is the class the bundle starts: --main, or the main jar's Main-Class (null for a
 * main module); {@code requiredModules} are the runtime's modules the module jars' descriptors
 * and the start need; {@code splash} is null when not given, and {@code splashName} is the splash
 * screen's file name in Contents/app, that of --splash or of the one made from the icon, null
 * for none. {@code startOptions} are the Java options that give a start on the class path the
 * main jar's manifest attributes; {@code classPath} the checked Class-Path entries of the jars
 * (null until started); {@code notices} the informational lines for the start of the build.
 */
public record Application(String name, String id, String version, List<Path> jars, List<Path> moduleJars, String main,
        String mainModule, String startClass, List<String> jvmOptions, List<String> args, Path splash,
        String splashName, Set<String> requiredModules, List<String> startOptions, ManifestClassPath classPath,
        List<String> notices) {

    public Application {
        startOptions = List.copyOf(startOptions);
        notices = List.copyOf(notices);
        jars = List.copyOf(jars);
        moduleJars = List.copyOf(moduleJars);
        jvmOptions = List.copyOf(jvmOptions);
        args = List.copyOf(args);
        requiredModules = java.util.Collections.unmodifiableSet(new LinkedHashSet<>(requiredModules));
    }

    /**
     * The application as given, checked on its own; it has no start class and no required
     * modules until {@link #started} checks it against its runtime.
     */
    public static Application from(Options.Parsed p, Destination where) {
        String name = p.value(Options.NAME).orElse(where.defaultName());
        Checks.name(name);
        String version = p.value(Options.APP_VERSION).orElse("1.0");
        Checks.version(Options.APP_VERSION.name(), version);
        List<String> notices = new ArrayList<>();
        String id = p.value(Options.ID).orElse(null);
        if (id != null) {
            Checks.id(Options.ID.name(), id);
        } else {
            id = Checks.idFrom(name);
            if (!id.contains(".")) {
                notices.add("CFBundleIdentifier " + id + " is the bare name, which other applications may have too:"
                        + " give " + Options.ID + " with your reverse domain name (com.example." + id + ")");
            }
        }
        String main = p.value(Options.MAIN).orElse(null);
        String mainModule = p.value(Options.MAIN_MODULE).orElse(null);
        if (main != null && main.isEmpty()) {
            throw new BundleException(Options.MAIN + " is empty: give the main class");
        }
        if (main != null && !Checks.javaName(main)) {
            throw new BundleException(Options.MAIN + " " + main + ": not a class name");
        }
        if (mainModule != null && !mainModule.matches("[^/]+(/[^/]+)?")) {
            throw new BundleException(Options.MAIN_MODULE + " " + mainModule + ": not MODULE or MODULE/CLASS");
        }
        if (main != null) {
            Checks.noMacro(Options.MAIN + " " + main, main);
        }
        if (mainModule != null) {
            Checks.noMacro(Options.MAIN_MODULE + " " + mainModule, mainModule);
        }
        for (String o : p.all(Options.JVM_OPTION)) {
            if (!o.startsWith("-")) {
                throw new BundleException(Options.JVM_OPTION + " " + o + ": a Java option begins with '-'");
            }
        }
        List<Path> jars = inputJars(Options.JAR.name(), p.all(Options.JAR));
        List<Path> moduleJars = inputJars(Options.MODULE_JAR.name(), p.all(Options.MODULE_JAR));
        Path splash = p.value(Options.SPLASH).map(s -> Checks.inputFile(Options.SPLASH.name(), s)).orElse(null);
        if (splash != null) {
            Splash.check(Options.SPLASH + " " + splash, splash);
        }
        if (jars.isEmpty() && mainModule == null) {
            throw new BundleException("nothing to start: give " + Options.JAR + ", or " + Options.MAIN_MODULE);
        }
        return new Application(name, id, version, jars, moduleJars, main, mainModule, null,
                p.all(Options.JVM_OPTION), p.all(Options.ARG), splash,
                        splash == null ? null : splash.getFileName().toString(),
                Set.of(), List.of(), null, notices);
    }

    /**
     * The application with the class it starts and the modules it needs from {@code runtime},
     * refused when the runtime cannot run its jars or has no module or class it or one of the
     * extra launchers of {@code shipping} names; with the splash screen made from the icon, if any.
     */
    public Application started(RuntimePlan runtime, Shipping shipping, TrainingPlan training) {
        JavaRuntime image = runtime.image();
        Set<String> jdkModules = runtime.jdkModules();
        int feature = runtime.feature();
        // What the jars hold, as the runtime will see them.
        List<JarFacts> facts = new ArrayList<>();
        for (Path j : jars) {
            facts.add(JarFacts.read(Options.JAR.name(), j, feature));
        }
        for (Path j : moduleJars) {
            facts.add(JarFacts.read(Options.MODULE_JAR.name(), j, feature));
        }
        // The jars the class path jars' manifests reach, as the JVM finds them here.
        BundleNames names = appNames(training, shipping.launchers(), shipping.splashFiles().keySet());
        shipping.appContent().items().forEach(i -> names.claim(i.name(), Options.APP_CONTENT + " " + i.given(),
                "the content " + i.given()));
        ManifestClassPath classPath = ManifestClassPath.check(Options.REWRITE_CLASS_PATH.name(), facts.subList(0,
                jars.size()),
                (what, file) -> JarFacts.read(what, file, feature), inApp(shipping.appContent()), names::claim,
                runtime.rewriteClassPath());
        classPath.reached().forEach(r -> facts.add(r.facts()));
        if (feature > 0) {
            for (JarFacts f : facts) {
                int release = JarFacts.releaseOf(f.newestMajor());
                if (release > feature) {
                    throw new BundleException(f.file() + ": " + f.newestClass() + " is compiled for Java "
                            + release + ", newer than the runtime's Java " + feature);
                }
            }
        }

        Set<String> required = new LinkedHashSet<>();
        Map<String, ModuleDescriptor> appModules = descriptors(moduleJars);
        EntryPoints entryPoints = new EntryPoints(jars, facts, appModules, jdkModules, image, runtime.jdk(), required);
        String startClass = main;
        if (mainModule != null) {
            entryPoints.requireModule(Options.MAIN_MODULE + " " + mainModule, mainModule);
        } else {
            if (startClass == null) {
                startClass = entryPoints.manifestMain(Options.JAR + " " + jars.get(0), jars.get(0), Options.MAIN
                        + " CLASS");
            }
            entryPoints.requireClass((main != null ? Options.MAIN + " " : "Main-Class ") + startClass, startClass);
        }
        entryPoints.requireLaunchers(shipping.launchers());
        // A modular application needs every JDK module its descriptors require, transitively
        // through its own modules (the runtime's resolver follows the JDK's own requires).
        for (ModuleDescriptor d : appModules.values()) {
            for (ModuleDescriptor.Requires r : d.requires()) {
                if (appModules.containsKey(r.name()) || r.modifiers().contains(ModuleDescriptor.Requires.Modifier.STATIC)) {
                    continue;
                }
                if (jdkModules.contains(r.name())) {
                    required.add(r.name());
                } else if (image != null) {
                    throw new BundleException(Options.MODULE_JAR + ": the module " + d.name() + " requires " + r.name()
                            + ", which the " + image.describe() + " does not have");
                }
            }
        }
        // The main jar's manifest attributes that java -jar applies: a start on the class path
        // gets them as options, and the runtime the modules they open to reflection.
        List<String> startOptions = List.of();
        if (main == null && mainModule == null) {
            JarFacts mainJar = facts.get(0);
            mainJar.startModules().stream().filter(jdkModules::contains).forEach(required::add);
            if (jars.size() > 1) {
                startOptions = mainJar.startOptions(feature,
                        runtime.modules() != null ? Set.copyOf(runtime.modules()) : jdkModules);
            }
        }
        List<String> all = new ArrayList<>(notices);
        all.addAll(classPath.notices());
        String splashShown = splash == null && !shipping.splashFiles().isEmpty() ? IconSplash.fileName(name) : splashName;
        return new Application(name, id, version, jars, moduleJars, main, mainModule, startClass, jvmOptions,
                args, splash, splashShown, required, startOptions, classPath, all);
    }

    /**
     * Whether a path below Contents/app ("" for Contents/app itself) will be a file or directory
     * of the bundle: a jar, the module jars' directory and its jars, the splash screen, shipped
     * content and what it holds.
     */
    private java.util.function.Predicate<String> inApp(AppContent content) {
        List<String> jarNames = jarNames(jars);
        List<String> moduleNames = jarNames(moduleJars);
        return relative -> {
            if (relative.isEmpty()) {
                return true;
            }
            Path r = Path.of(relative);
            String first = r.getName(0).toString();
            String rest = r.getNameCount() > 1 ? r.subpath(1, r.getNameCount()).toString() : null;
            if (rest == null && (jarNames.contains(first) || first.equals(splashName))) {
                return true;
            }
            if (first.equals("mods") && !moduleJars.isEmpty()) {
                return rest == null || moduleNames.contains(rest);
            }
            for (AppContent.Item item : content.items()) {
                if (item.name().equals(first)) {
                    return rest == null || java.nio.file.Files.exists(item.source().resolve(rest),
                            java.nio.file.LinkOption.NOFOLLOW_LINKS);
                }
            }
            return false;
        };
    }


    private static List<Path> inputJars(String option, List<String> given) {
        List<Path> files = new ArrayList<>();
        for (String s : given) {
            Path f = Checks.inputFile(option, s);
            String fileName = f.getFileName().toString();
            if (fileName.contains(":")) {
                throw new BundleException(option + " " + s + ": the name holds ':', which separates the entries of a path list");
            }
            Checks.noMacro(option + " " + s, fileName);
            String bad = Checks.badCharacter(fileName);
            if (bad != null) {
                throw new BundleException(option + " " + s + ": the name holds " + bad);
            }
            if (!JarFacts.isZip(f)) {
                throw new BundleException(option + " " + s + ": not a jar (no zip archive)");
            }
            files.add(f);
        }
        return files;
    }

    private static Map<String, ModuleDescriptor> descriptors(List<Path> moduleJars) {
        Map<String, ModuleDescriptor> found = new LinkedHashMap<>();
        for (Path j : moduleJars) {
            try {
                for (ModuleReference r : ModuleFinder.of(j).findAll()) {
                    found.put(r.descriptor().name(), r.descriptor());
                }
            } catch (FindException e) {
                throw new BundleException(Options.MODULE_JAR + " " + j + ": not a module: "
                        + (e.getCause() != null ? e.getCause().getMessage() : e.getMessage()));
            }
        }
        return found;
    }

    /**
     * The names of the modules of the module jars when each is an explicit module, which jlink
     * can link into a runtime; empty when there are none or one is an automatic module.
     */
    public List<String> explicitModules() {
        List<String> names = new ArrayList<>();
        for (ModuleDescriptor d : descriptors(moduleJars).values()) {
            if (d.isAutomatic()) {
                return List.of();
            }
            names.add(d.name());
        }
        return names;
    }

    /**
     * The application once its module jars are linked into the runtime: it ships none in
     * Contents/app/mods, and its main module starts from the runtime's own modules.
     */
    public Application withModulesInRuntime() {
        return new Application(name, id, version, jars, List.of(), main, mainModule, startClass, jvmOptions, args,
                splash, splashName, requiredModules, startOptions, classPath, notices);
    }

    /** The names the bundle gives the jars of the class path, in order. */
    public List<String> jarNames() {
        return jarNames(jars);
    }

    public static List<String> jarNames(List<Path> jars) {
        List<String> names = new ArrayList<>();
        jars.forEach(j -> names.add(j.getFileName().toString()));
        return names;
    }

    /**
     * The names of Contents/app: what the tool writes there itself, then the jars and the splash
     * screen, each refused when it takes a name given already. The module jars' names are those
     * of Contents/app/mods; {@code splashFiles} are those of the splash screen made from the icon.
     */
    BundleNames appNames(TrainingPlan training, List<ExtraLauncher> launchers, Set<String> splashFiles) {
        BundleNames names = new BundleNames("Contents/app/");
        names.own(name + ".cfg", "the configuration");
        for (ExtraLauncher l : launchers) {
            names.own(l.name() + ".cfg", "the configuration of the launcher " + l.name());
        }
        if (training.train()) {
            for (ArchiveKind k : ArchiveKind.values()) {
                names.own(name + k.suffix, "the " + k.what);
            }
        }
        splashFiles.forEach(f -> names.own(f, "the splash screen made from the icon"));
        if (!moduleJars.isEmpty()) {
            names.own("mods", "the module jars' directory");
            BundleNames mods = new BundleNames("Contents/app/mods/");
            moduleJars.forEach(j -> mods.claim(j.getFileName().toString(), Options.MODULE_JAR + " " + j,
                    "the module jar " + j));
        }
        jars.forEach(j -> names.claim(j.getFileName().toString(), Options.JAR + " " + j, "the jar " + j));
        if (splash != null) {
            names.claim(splash.getFileName().toString(), Options.SPLASH + " " + splash, "the splash screen " + splash);
        }
        return names;
    }

    /** The launcher's configuration, with {@code extraOptions} as the last Java options (an archive's). */
    public String launcherConfig(List<String> extraOptions) {
        return launcherConfig(mainModule, appMainJar(), startClass(),
                concat(concat(startOptions(), jvmOptions), extraOptions), args);
    }

    /**
     * The configuration of an extra launcher: the application's jars, its own entry point (the
     * application's when it names none), its own Java options and arguments.
     */
    public String launcherConfig(ExtraLauncher l) {
        if (l.mainClass().isEmpty() && l.mainModule().isEmpty() && l.mainJar().isEmpty()) {
            return launcherConfig(mainModule, appMainJar(), startClass(), concat(startOptions(), l.javaOptions()),
                    l.arguments());
        }
        return launcherConfig(l.mainModule().orElse(null), l.mainJarIn(jarNames()).orElse(null),
                l.mainClass().orElse(null), l.javaOptions(), l.arguments());
    }

    /** One jar alone starts as a main jar, when nothing else names the start. */
    private String appMainJar() {
        boolean mainJar = main == null && mainModule == null && jars.size() == 1;
        return mainJar ? jarNames().get(0) : null;
    }

    private String launcherConfig(String mainModule, String mainJar, String mainClass, List<String> javaOptions,
            List<String> args) {
        return LauncherConfig.text(new LauncherConfig.Start(version, jarNames(), !moduleJars.isEmpty(), splashName(),
                mainModule, mainJar, mainClass, javaOptions, args));
    }

    private static List<String> concat(List<String> a, List<String> b) {
        List<String> all = new ArrayList<>(a);
        all.addAll(b);
        return all;
    }
}
