// Another entry point of the application: --add-launcher values, each a copy of the launcher
// with its own configuration, sharing the jars and the runtime.
package vornalix.bundle.request;

import java.util.List;
import java.util.Optional;
import java.util.Set;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Checks;
import vornalix.bundle.base.Fields;
import vornalix.bundle.mac.BundleNames;
import vornalix.bundle.options.Options;

/**
 * One extra launcher: its name (the executable in Contents/MacOS and its configuration
 * Contents/app/NAME.cfg), its entry point (at most one of a main class, module or jar; none
 * means the application's own) and its own Java options and arguments.
 */
public record ExtraLauncher(String value, String name, Optional<String> mainClass,
                     Optional<String> mainModule, Optional<String> mainJar, List<String> javaOptions,
                     List<String> arguments) {
    private static final Set<String> KEYS = Set.of("name", "main", "main-module", "main-jar", "jvm-option", "arg");

    static ExtraLauncher parse(String value) {
        Fields fields = Fields.parse(Options.ADD_LAUNCHER.name(), value, KEYS);
        String name = fields.required("name");
        // The launcher takes its own path apart at '\\' as well as at '/'.
        if (name.isEmpty() || name.equals(".") || name.equals("..") || name.contains("/") || name.contains("\\")
                || name.chars().anyMatch(c -> c < ' ' || c == 0x7f)) {
            throw fields.refuse("name \"" + name + "\" is not a plain file name");
        }
        Optional<String> mainClass = fields.optional("main");
        Optional<String> mainModule = fields.optional("main-module");
        Optional<String> mainJar = fields.optional("main-jar");
        if (mainClass.isPresent() ? mainModule.isPresent() || mainJar.isPresent()
                                  : mainModule.isPresent() && mainJar.isPresent()) {
            throw fields.refuse("give one of main=, main-module= and main-jar=");
        }
        for (Optional<String> main : List.of(mainClass, mainModule, mainJar)) {
            if (main.isPresent() && main.get().isBlank()) {
                throw fields.refuse("an empty entry point");
            }
        }
        if (mainClass.isPresent() && !Checks.javaName(mainClass.get())) {
            throw fields.refuse("main=" + mainClass.get() + " is not a class name");
        }
        if (mainModule.isPresent() && !mainModule.get().matches("[^/]+(/[^/]+)?")) {
            throw fields.refuse("main-module=" + mainModule.get() + " is not MODULE or MODULE/CLASS");
        }
        for (Optional<String> main : List.of(mainClass, mainModule)) {
            main.ifPresent(m -> Checks.noMacro(Options.ADD_LAUNCHER + " " + value, m));
        }
        return new ExtraLauncher(value, name, mainClass, mainModule, mainJar, fields.all("jvm-option"),
                fields.all("arg"));
    }

    /** Refuses a name taken by the main launcher or another extra one, as a Mac's file system takes it. */
    static void checkNames(String appName, List<ExtraLauncher> launchers) {
        BundleNames names = new BundleNames("Contents/MacOS/");
        names.own(appName, "the application's own launcher");
        for (ExtraLauncher launcher : launchers) {
            names.claim(launcher.name(), Options.ADD_LAUNCHER + " " + launcher.value(), Options.ADD_LAUNCHER + " "
                    + launcher.value());
        }
    }

    /** The file name of the main jar among the application's jar names; refused when it is none. */
    public Optional<String> mainJarIn(List<String> jarNames) {
        if (mainJar.isEmpty()) {
            return Optional.empty();
        }
        String file = java.nio.file.Path.of(mainJar.get()).getFileName().toString();
        if (!jarNames.contains(file)) {
            throw new BundleException(Options.ADD_LAUNCHER + " " + value + ": main-jar=" + mainJar.get()
                    + " is not one of the " + Options.JAR + " files");
        }
        return Optional.of(file);
    }
}
