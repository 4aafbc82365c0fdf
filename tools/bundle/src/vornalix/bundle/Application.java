// What the bundle holds of the application: its names, its jars and how it starts, checked
// against the runtime it gets before anything is made.
package vornalix.bundle;

import java.lang.module.FindException;
import java.lang.module.ModuleDescriptor;
import java.lang.module.ModuleFinder;
import java.lang.module.ModuleReference;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * The application. {@code main} and {@code mainModule} are null when not given; {@code
 * startClass} is the class the bundle starts: --main, or the main jar's Main-Class (null for a
 * main module); {@code requiredModules} are the runtime's modules the module jars' descriptors
 * and the start need; {@code splash} is null when not given.
 */
record Application(String name, String id, String version, List<Path> jars, List<Path> moduleJars, String main,
        String mainModule, String startClass, List<String> jvmOptions, List<String> args, Path splash,
        Set<String> requiredModules) {

    Application {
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
    static Application from(Options.Parsed p, Destination where) {
        String name = p.value("--name").orElse(where.defaultName());
        Checks.name(name);
        String version = p.value("--version").orElse("1.0");
        Checks.version(version);
        String id = p.value("--id").orElse(null);
        if (id != null) {
            Checks.id(id);
        } else {
            id = Checks.idFrom(name);
        }
        String main = p.value("--main").orElse(null);
        String mainModule = p.value("--main-module").orElse(null);
        if (main != null && main.isEmpty()) {
            throw new BundleException("--main is empty: give the main class");
        }
        if (main != null && !Checks.javaName(main)) {
            throw new BundleException("--main " + main + ": not a class name");
        }
        if (mainModule != null && !mainModule.matches("[^/]+(/[^/]+)?")) {
            throw new BundleException("--main-module " + mainModule + ": not MODULE or MODULE/CLASS");
        }
        for (String o : p.all("--jvm-option")) {
            if (!o.startsWith("-")) {
                throw new BundleException("--jvm-option " + o + ": a Java option begins with '-'");
            }
        }
        Set<String> inBundle = new HashSet<>();
        List<Path> jars = inputJars("--jar", p.all("--jar"), "", inBundle);
        List<Path> moduleJars = inputJars("--module-jar", p.all("--module-jar"), "mods/", inBundle);
        Path splash = p.value("--splash").map(s -> Checks.inputFile("--splash", s)).orElse(null);
        if (splash != null && !Splash.isImage(splash)) {
            throw new BundleException("--splash " + splash + ": not a PNG, GIF or JPEG image");
        }
        if (jars.isEmpty() && mainModule == null) {
            throw new BundleException("nothing to start: give --jar, or --main-module");
        }
        return new Application(name, id, version, jars, moduleJars, main, mainModule, null,
                p.all("--jvm-option"), p.all("--arg"), splash, Set.of());
    }

    /**
     * The application with the class it starts and the modules it needs from {@code runtime},
     * refused when the runtime cannot run its jars or has no module or class it names.
     */
    Application started(RuntimePlan runtime) {
        RuntimeImage image = runtime.image();
        Set<String> jdkModules = runtime.jdkModules();
        int feature = runtime.feature();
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
        String startClass = main;
        if (mainModule != null) {
            String module = mainModule.split("/", 2)[0];
            if (!appModules.containsKey(module)) {
                if (!jdkModules.contains(module)) {
                    throw new BundleException("--main-module " + mainModule + ": no module " + module
                            + " among the --module-jar files or the " + runtime.runtimeName() + "'s modules");
                }
                required.add(module);
            }
        } else {
            if (startClass == null) {
                startClass = facts.get(0).mainClass();
                if (startClass == null || startClass.isEmpty()) {
                    throw new BundleException("--jar " + jars.get(0)
                            + ": its manifest names no Main-Class: give --main CLASS");
                }
            }
            String wanted = startClass;
            boolean inJars = facts.stream().anyMatch(f -> f.classes().contains(wanted));
            if (!inJars && image != null) {
                // The classes of a runtime used as it is are not read: that would run its code.
                throw new BundleException((main != null ? "--main " : "Main-Class ") + wanted
                        + ": no such class in the jars (a class of the runtime of --runtime-image is"
                        + " started with --main-module MODULE/CLASS)");
            }
            if (!inJars) {
                String module = runtime.jdk().moduleOfClass(wanted).orElseThrow(() -> new BundleException(
                        (main != null ? "--main " : "Main-Class ") + wanted
                                + ": no such class in the jars or the JDK's modules"));
                required.add(module);
            }
        }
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
        return new Application(name, id, version, jars, moduleJars, main, mainModule, startClass, jvmOptions,
                args, splash, required);
    }

    private static List<Path> inputJars(String option, List<String> given, String dir, Set<String> inBundle) {
        List<Path> files = new ArrayList<>();
        for (String s : given) {
            Path f = Checks.inputFile(option, s);
            String fileName = f.getFileName().toString();
            if (fileName.contains(":")) {
                throw new BundleException(option + " " + s + ": the name holds ':', which separates the entries of a path list");
            }
            String macro = Checks.macroIn(fileName);
            if (macro != null) {
                throw new BundleException(option + " " + s + ": the name holds the macro " + macro);
            }
            if (!JarFacts.isZip(f)) {
                throw new BundleException(option + " " + s + ": not a jar (no zip archive)");
            }
            if (!inBundle.add(dir + fileName)) {
                throw new BundleException("two jars would be named " + dir + fileName + " in the bundle");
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
                throw new BundleException("--module-jar " + j + ": not a module: "
                        + (e.getCause() != null ? e.getCause().getMessage() : e.getMessage()));
            }
        }
        return found;
    }

    /** The names the bundle gives the jars of the class path, in order. */
    List<String> jarNames() {
        return jarNames(jars);
    }

    static List<String> jarNames(List<Path> jars) {
        List<String> names = new ArrayList<>();
        jars.forEach(j -> names.add(j.getFileName().toString()));
        return names;
    }

    /**
     * What the tool itself puts into Contents/app, by name, each with what it is: the names
     * shipped content must not take.
     */
    Map<String, String> ownNames(TrainingPlan training, List<ExtraLauncher> launchers) {
        Map<String, String> own = new LinkedHashMap<>();
        own.put(name + ".cfg", "the configuration");
        for (ExtraLauncher l : launchers) {
            own.put(l.name() + ".cfg", "the configuration of the launcher " + l.name());
        }
        if (training.train()) {
            for (Training.Kind k : Training.Kind.values()) {
                own.put(name + k.suffix, "the " + k.what);
            }
        }
        jars.forEach(j -> own.put(j.getFileName().toString(), "the jar " + j));
        if (!moduleJars.isEmpty()) {
            own.put("mods", "the module jars' directory");
        }
        if (splash != null) {
            own.putIfAbsent(splash.getFileName().toString(), "the splash screen " + splash);
        }
        return own;
    }
}
