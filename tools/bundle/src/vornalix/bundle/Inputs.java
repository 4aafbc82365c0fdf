// What to make, from the command line: every input checked before anything is built.
package vornalix.bundle;

import java.io.IOException;
import java.io.InputStream;
import java.lang.module.FindException;
import java.lang.module.ModuleDescriptor;
import java.lang.module.ModuleFinder;
import java.lang.module.ModuleReference;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * A checked request. {@code main} and {@code mainModule} are null when not given;
 * {@code modules} is null when the runtime's modules are to be found; {@code entitlements} is
 * null for the installed ones. {@code startClass} is the class the bundle starts: --main, or
 * the main jar's Main-Class; {@code requiredModules} are the JDK modules the module jars'
 * descriptors and the start need. {@code trainStdin} is null for empty input; {@code trainFor}
 * is 0 for an application that exits by itself. {@code runtimeImage} is the runtime of
 * --runtime-image, used as it is, and {@code launcherFit} the launcher's fit to it; both are null
 * when jlink makes the runtime (the launcher is then fitted to what it made), and so is
 * {@code jdk} otherwise.
 */
record Inputs(Path out, String name, String id, String version, List<Path> jars, List<Path> moduleJars,
        String main, String mainModule, String startClass, List<String> jvmOptions, List<String> args,
        Path splash, Jdk jdk, List<String> modules, List<String> addModules, Set<String> requiredModules,
        boolean train, List<String> trainArgs, int trainTimeout, Path trainStdin, int trainFor,
        Set<Integer> trainExits, Path trainDir, Path trainLog, AppContent appContent, Path launcher,
        boolean launcherGiven, RuntimeImage runtimeImage, LauncherFit launcherFit, Path entitlements, String signId,
        boolean force, Shipping shipping, Compression compression) {

    static final int DEFAULT_TRAIN_TIMEOUT = 120;
    static final int MAX_TRAIN_TIMEOUT = 86400;

    static Inputs from(Options.Parsed p, Map<String, String> env) {
        List<String> operands = p.operands();
        if (operands.isEmpty() || operands.get(0).isEmpty()) {
            throw new BundleException("no OUT/Name.app given (see --help)");
        }
        if (operands.size() > 1) {
            throw new BundleException("one OUT/Name.app expected, got also: " + operands.get(1));
        }
        String outText = operands.get(0);
        Checks.oneLine("OUT", outText);
        while (outText.length() > 1 && outText.endsWith("/")) {
            outText = outText.substring(0, outText.length() - 1);
        }
        Path out = Path.of(outText);
        String base = out.getFileName() == null ? "" : out.getFileName().toString();
        if (base.equals(".") || base.equals("..") || outText.equals("/")) {
            throw new BundleException("OUT must name the bundle, not the directory '" + outText + "'");
        }
        String bad = Checks.badCharacter(base);
        if (bad != null) {
            throw new BundleException("OUT's name must not contain " + bad + ": " + Checks.printable(outText));
        }
        String name = p.value("--name").orElse(base.endsWith(".app") ? base.substring(0, base.length() - 4) : base);
        Checks.name(name);

        String version = p.value("--version").orElse("1.0");
        Checks.version(version);
        String id = p.value("--id").orElse(null);
        if (id != null) {
            Checks.id(id);
        } else {
            id = Checks.idFrom(name);
        }

        boolean force = p.has("--force");
        if (Files.exists(out, LinkOption.NOFOLLOW_LINKS)) {
            if (!force) {
                throw new BundleException(outText + " already exists (--force replaces it)");
            }
            replaceable(outText, out);
        }

        boolean train = p.has("--train");
        int trainTimeout = seconds("--train-timeout", p.value("--train-timeout"), DEFAULT_TRAIN_TIMEOUT);
        int trainFor = seconds("--train-for", p.value("--train-for"), 0);
        for (String o : List.of("--train-arg", "--train-stdin", "--train-for", "--train-exit", "--train-dir",
                "--train-log")) {
            if (p.has(o) && !train) {
                throw new BundleException(o + " needs --train");
            }
        }
        Path trainStdin = p.value("--train-stdin").map(Inputs::trainStdin).orElse(null);
        Path trainDir = p.value("--train-dir").map(TrainingChecks::dir).orElse(null);
        TrainingChecks.arguments(p.all("--train-arg"), trainDir);
        String main = p.value("--main").orElse(null);
        String mainModule = p.value("--main-module").orElse(null);
        if (main != null && mainModule != null) {
            throw new BundleException("give --main or --main-module, not both");
        }
        if (main != null && main.isEmpty()) {
            throw new BundleException("--main is empty: give the main class");
        }
        if (main != null && !Checks.javaName(main)) {
            throw new BundleException("--main " + main + ": not a class name");
        }
        if (mainModule != null && !mainModule.matches("[^/]+(/[^/]+)?")) {
            throw new BundleException("--main-module " + mainModule + ": not MODULE or MODULE/CLASS");
        }
        if (main != null) {
            Checks.noMacro("--main " + main, main);
        }
        if (mainModule != null) {
            Checks.noMacro("--main-module " + mainModule, mainModule);
        }
        for (String o : p.all("--jvm-option")) {
            if (!o.startsWith("-")) {
                throw new BundleException("--jvm-option " + o + ": a Java option begins with '-'");
            }
        }

        List<Path> jars = inputFiles("--jar", p.all("--jar"));
        List<Path> moduleJars = inputFiles("--module-jar", p.all("--module-jar"));
        Path splash = p.value("--splash").map(s -> checkedFile("--splash", s)).orElse(null);
        if (splash != null) {
            Splash.check("--splash " + splash, splash);
        }
        if (jars.isEmpty() && mainModule == null) {
            throw new BundleException("nothing to start: give --jar, or --main-module");
        }
        Shipping shipping = Shipping.from(p, out, name, jarNames(jars), InfoPlist.APPLICATION_KEYS, env);
        AppContent appContent = AppContent.check(p.all("--app-content"),
                appNames(name, jars, moduleJars, splash, train, shipping), out.toAbsolutePath().getParent());

        Path launcher = p.value("--launcher").map(s -> checkedFile("--launcher", s)).orElseGet(Inputs::installedLauncher);
        if (!Files.isExecutable(launcher)) {
            throw new BundleException("--launcher " + launcher + ": not executable");
        }
        Path entitlements = p.value("--entitlements").map(s -> checkedFile("--entitlements", s)).orElse(null);
        if (entitlements != null) {
            // Read as signing will read it, wherever signing happens.
            Entitlements.merged(entitlements, shipping.entitlements());
        }

        // What the training log must not replace.
        List<Path> given = new ArrayList<>(jars);
        given.addAll(moduleJars);
        for (Path f : new Path[] {splash, launcher, entitlements, trainStdin}) {
            if (f != null) {
                given.add(f);
            }
        }
        p.value("--runtime-image").ifPresent(d -> given.add(Path.of(d)));
        appContent.items().forEach(i -> given.add(i.source()));
        Path trainLog = p.value("--train-log").map(f -> TrainingChecks.log(f, out, given)).orElse(null);

        // A runtime used as it is: its modules are what they are, and it runs here or not at all.
        RuntimeImage image = p.value("--runtime-image").map(d -> RuntimeImage.locate(Path.of(d))).orElse(null);
        LauncherFit launcherFit = null;
        Jdk jdk = image == null ? Jdk.locate(p.value("--jdk"), env.get("JAVA_HOME")) : null;
        Set<String> jdkModules;
        int feature;
        if (image != null) {
            for (String o : List.of("--modules", "--add-modules", Compression.OPTION)) {
                if (p.has(o)) {
                    throw new BundleException(o + " cannot be given with --runtime-image: that runtime is used as it is");
                }
            }
            if (train && !image.runsHere()) {
                throw new BundleException("--train: the " + image.describe()
                        + " cannot run on this machine, and nothing of it is run here");
            }
            launcherFit = launcherFit(p.has("--launcher"), launcher, image);
            jdkModules = image.modules();
            feature = image.feature();
        } else {
            // Refused now rather than after jlink; the bundle gets the fit to what jlink makes.
            launcherFit(p.has("--launcher"), launcher, RuntimeImage.ofJdk(jdk));
            jdkModules = jdk.moduleNames();
            feature = jdk.feature();
        }
        if (train) {
            TrainingChecks.runtime(feature);
        }

        List<String> modules = p.value("--modules").map(Inputs::moduleList).orElse(null);
        List<String> addModules = new ArrayList<>();
        p.all("--add-modules").forEach(l -> addModules.addAll(moduleList(l)));
        for (String m : addModules) {
            if (!jdkModules.contains(m)) {
                throw new BundleException("--add-modules " + m + ": the JDK " + jdk.home() + " has no such module");
            }
        }

        // What the jars hold, as the runtime will see them.
        List<JarFacts> facts = new ArrayList<>();
        for (Path j : jars) {
            facts.add(JarFacts.read("--jar", j, feature));
        }
        for (Path j : moduleJars) {
            facts.add(JarFacts.read("--module-jar", j, feature));
        }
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
        EntryPoints entryPoints = new EntryPoints(jars, facts, appModules, jdkModules, image, jdk, required);
        String startClass = main;
        if (mainModule != null) {
            entryPoints.requireModule("--main-module " + mainModule, mainModule);
        } else {
            if (startClass == null) {
                startClass = entryPoints.manifestMain("--jar " + jars.get(0), jars.get(0), "--main CLASS");
            }
            entryPoints.requireClass((main != null ? "--main " : "Main-Class ") + startClass, startClass);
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
                    throw new BundleException("--module-jar: the module " + d.name() + " requires " + r.name()
                            + ", which the " + image.describe() + " does not have");
                }
            }
        }

        return new Inputs(out, name, id, version, jars, moduleJars, main, mainModule, startClass,
                p.all("--jvm-option"), p.all("--arg"), splash, jdk, modules, addModules, required, train,
                p.all("--train-arg"), trainTimeout, trainStdin, trainFor, TrainingChecks.exits(p.all("--train-exit")),
                trainDir, trainLog, appContent,
                launcher, p.has("--launcher"), image, launcherFit, entitlements, p.value("--sign").orElse("-"), force,
                shipping, Compression.from(p.value(Compression.OPTION), train, feature));
    }

    /** The launcher's fit to a runtime, or a refusal that names both. */
    static LauncherFit launcherFit(boolean given, Path launcher, RuntimeImage runtime) {
        return LauncherFit.of(given ? "--launcher" : "the installed launcher", launcher, runtime);
    }

    /** The fit of this request's launcher to the runtime jlink made. */
    LauncherFit launcherFit(RuntimeImage made) {
        return launcherFit(launcherGiven, launcher, made);
    }

    /** OUT may be replaced only when it is a bundle: a directory holding Contents/Info.plist. */
    static void replaceable(String outText, Path out) {
        if (Files.isSymbolicLink(out) || !Files.isDirectory(out)
                || !Files.isRegularFile(out.resolve("Contents/Info.plist"), LinkOption.NOFOLLOW_LINKS)) {
            throw new BundleException(outText + " is not a bundle (a directory with Contents/Info.plist): "
                    + "not replaced, with --force or without");
        }
    }

    private static int seconds(String option, java.util.Optional<String> given, int otherwise) {
        if (given.isEmpty()) {
            return otherwise;
        }
        String s = given.get();
        if (s.matches("[0-9]{1,6}")) {
            int n = Integer.parseInt(s);
            if (n >= 1 && n <= MAX_TRAIN_TIMEOUT) {
                return n;
            }
        }
        throw new BundleException(option + " needs a whole number of seconds from 1 to "
                + MAX_TRAIN_TIMEOUT + ": " + Checks.printable(s));
    }

    /** Any readable file, a pipe too: the training reads it once and gives each run a copy. */
    private static Path trainStdin(String s) {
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

    /**
     * The names of Contents/app: what the tool writes there itself, then the jars and the splash
     * screen, each refused when it takes a name given already. The module jars' names are those
     * of Contents/app/mods.
     */
    private static BundleNames appNames(String name, List<Path> jars, List<Path> moduleJars, Path splash,
            boolean train, Shipping shipping) {
        BundleNames names = new BundleNames("Contents/app/");
        names.own(name + ".cfg", "the configuration");
        for (ExtraLauncher l : shipping.launchers()) {
            names.own(l.name() + ".cfg", "the configuration of the launcher " + l.name());
        }
        if (train) {
            for (Training.Kind k : Training.Kind.values()) {
                names.own(name + k.suffix, "the " + k.what);
            }
        }
        shipping.splashFiles().keySet().forEach(f -> names.own(f, "the splash screen made from the icon"));
        if (!moduleJars.isEmpty()) {
            names.own("mods", "the module jars' directory");
            BundleNames mods = new BundleNames("Contents/app/mods/");
            moduleJars.forEach(j -> mods.claim(j.getFileName().toString(), "--module-jar " + j, "the module jar " + j));
        }
        jars.forEach(j -> names.claim(j.getFileName().toString(), "--jar " + j, "the jar " + j));
        if (splash != null) {
            names.claim(splash.getFileName().toString(), "--splash " + splash, "the splash screen " + splash);
        }
        return names;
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

    private static List<Path> inputFiles(String option, List<String> given) {
        List<Path> files = new ArrayList<>();
        for (String s : given) {
            Path f = checkedFile(option, s);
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

    static Path checkedFile(String option, String s) {
        Path f = Path.of(s);
        if (!Files.exists(f)) {
            throw new BundleException(option + " " + s + ": no such file");
        }
        if (!Files.isRegularFile(f)) {
            throw new BundleException(option + " " + s + ": not a regular file");
        }
        if (!Files.isReadable(f)) {
            throw new BundleException(option + " " + s + ": not readable");
        }
        return f;
    }

    private static Path installedLauncher() {
        String installed = System.getProperty("vornalix.launcher", "");
        Path f = Path.of(installed.isEmpty() ? "vornalix-launcher" : installed);
        if (installed.isEmpty() || !Files.isRegularFile(f)) {
            throw new BundleException("no installed launcher at " + f + ": give --launcher FILE");
        }
        return f;
    }

    private static Map<String, ModuleDescriptor> descriptors(List<Path> moduleJars) {
        Map<String, ModuleDescriptor> found = new java.util.LinkedHashMap<>();
        for (Path j : moduleJars) {
            try {
                for (ModuleReference r : ModuleFinder.of(j).findAll()) {
                    found.put(r.descriptor().name(), r.descriptor());
                }
            } catch (FindException e) {
                throw new BundleException("--module-jar " + j + ": not a module: "
                        + (e.getCause() != null ? e.getCause().getMessage() : e.getMessage()));
            }
        }
        return found;
    }

    /** The splash screen's file name in Contents/app, or null for none. */
    String splashName() {
        if (splash != null) {
            return splash.getFileName().toString();
        }
        return shipping == null || shipping.splashFiles().isEmpty() ? null : IconSplash.fileName(name);
    }

    /** The names the bundle gives the jars, in order: class path, then module path. */
    List<String> jarNames() {
        return jarNames(jars);
    }

    private static List<String> jarNames(List<Path> jars) {
        List<String> names = new ArrayList<>();
        jars.forEach(j -> names.add(j.getFileName().toString()));
        return names;
    }
}
