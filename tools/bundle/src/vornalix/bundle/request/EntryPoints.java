// Where the application and each of its extra launchers start, found before anything is made:
// a bundle is made only when every entry point names what is there.
package vornalix.bundle.request;

import java.lang.module.ModuleDescriptor;
import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import java.util.Set;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Checks;
import vornalix.bundle.base.Spelling;
import vornalix.bundle.jar.JarFacts;
import vornalix.bundle.options.Options;
import vornalix.bundle.runtime.JavaRuntime;
import vornalix.bundle.runtime.JdkModules;

/**
 * The classes and modules the jars, the module jars and the runtime hold. {@code jdk} is null
 * when {@code image}, a runtime used as it is, is the runtime; the modules of the runtime that a
 * start needs are added to {@code required}.
 */
final class EntryPoints {
    private final List<Path> jars;
    private final List<JarFacts> facts;
    private final Map<String, ModuleDescriptor> appModules;
    private final Set<String> runtimeModules;
    private final JavaRuntime image;
    private final JavaRuntime jdk;
    private final Set<String> required;

    EntryPoints(List<Path> jars, List<JarFacts> facts, Map<String, ModuleDescriptor> appModules,
            Set<String> runtimeModules, JavaRuntime image, JavaRuntime jdk, Set<String> required) {
        this.jars = jars;
        this.facts = facts;
        this.appModules = appModules;
        this.runtimeModules = runtimeModules;
        this.image = image;
        this.jdk = jdk;
        this.required = required;
    }

    /**
     * The main class of a jar's manifest; {@code what} names the start that needs it, and
     * {@code instead} how to name a class without it.
     */
    String manifestMain(String what, Path jar, String instead) {
        String main = facts.get(jars.indexOf(jar)).mainClass();
        if (main == null || main.isEmpty()) {
            throw new BundleException(what + ": its manifest names no Main-Class: give " + instead);
        }
        Checks.noMacro(what + ": its manifest's Main-Class " + main, main);
        if (!Checks.javaName(main)) {
            throw new BundleException(what + ": its manifest's Main-Class " + main + " is not a class name");
        }
        return main;
    }

    /** Refuses a class that is neither in the jars nor in the runtime's modules. */
    void requireClass(String what, String className) {
        if (facts.stream().anyMatch(f -> f.classes().contains(className))) {
            return;
        }
        if (image != null) {
            // The classes of a runtime used as it is are not read: that would run its code.
            throw new BundleException(what + ": no such class in the jars" + meant(className) + " (a class of the"
                    + " runtime of " + Options.RUNTIME_IMAGE + " is started with " + Options.MAIN_MODULE
                            + " MODULE/CLASS)");
        }
        required.add(JdkModules.ofClass(jdk, className).orElseThrow(() -> new BundleException(
                what + ": no such class in the jars or the JDK's modules" + meant(className))));
    }

    /**
     * The class of the jars that a mistyped name most likely meant: the one of that simple name
     * in another package, else the nearest by spelling; "" when none is close.
     */
    private String meant(String className) {
        String simple = className.substring(className.lastIndexOf('.') + 1);
        java.util.Set<String> all = new java.util.TreeSet<>();
        facts.forEach(f -> all.addAll(f.classes()));
        java.util.List<String> sameName = all.stream()
                .filter(c -> c.substring(c.lastIndexOf('.') + 1).equalsIgnoreCase(simple)).toList();
        java.util.Optional<String> meant = sameName.size() == 1 ? java.util.Optional.of(sameName.get(0))
                : Spelling.closest(className, all);
        return meant.map(c -> "; did you mean " + c + "?").orElse("");
    }

    /** Refuses MODULE or MODULE/CLASS when the module is neither the application's nor the runtime's. */
    void requireModule(String what, String mainModule) {
        String module = mainModule.split("/", 2)[0];
        if (appModules.containsKey(module)) {
            return;
        }
        if (!runtimeModules.contains(module)) {
            throw new BundleException(what + ": no module " + module + " among the " + Options.MODULE_JAR
                    + " files or the "
                    + (image != null ? "runtime of " + Options.RUNTIME_IMAGE : "JDK") + "'s modules");
        }
        required.add(module);
    }

    /** Each extra launcher's own entry point, checked as the application's is. */
    void requireLaunchers(List<ExtraLauncher> launchers) {
        for (ExtraLauncher l : launchers) {
            String what = Options.ADD_LAUNCHER + " " + l.value();
            l.mainClass().ifPresent(c -> requireClass(what + ": main=" + c, c));
            l.mainModule().ifPresent(m -> requireModule(what + ": main-module=" + m, m));
            l.mainJar().ifPresent(j -> {
                Path jar = jars.stream().filter(p -> p.getFileName().toString().equals(Path.of(j).getFileName().toString()))
                        .findFirst().orElseThrow();
                requireClass(what + ": main-jar=" + j + ": Main-Class", manifestMain(what + ": main-jar=" + j, jar, "main=CLASS"));
            });
        }
    }
}
