// Applications for the checks, built by name: each check sets what it is about, the rest keeps
// a plain default.
package vornalix.bundle.mac;

import java.nio.file.Path;
import java.util.List;
import java.util.Set;
import vornalix.bundle.jar.ManifestClassPath;
import vornalix.bundle.request.Application;

final class AppBuilder {
    private String name = "App";
    private String id = "App";
    private String version = "1.0";
    private List<Path> jars = List.of();
    private List<Path> moduleJars = List.of();
    private String main;
    private String mainModule;
    private String startClass;
    private List<String> jvmOptions = List.of();
    private List<String> args = List.of();
    private Path splash;
    private Set<String> requiredModules = Set.of();

    AppBuilder name(String name) {
        this.name = name;
        return this;
    }

    AppBuilder id(String id) {
        this.id = id;
        return this;
    }

    AppBuilder version(String version) {
        this.version = version;
        return this;
    }

    AppBuilder jars(String... jars) {
        this.jars = List.of(jars).stream().map(Path::of).toList();
        return this;
    }

    AppBuilder moduleJars(String... jars) {
        this.moduleJars = List.of(jars).stream().map(Path::of).toList();
        return this;
    }

    AppBuilder main(String main) {
        this.main = main;
        return this;
    }

    AppBuilder mainModule(String mainModule) {
        this.mainModule = mainModule;
        return this;
    }

    AppBuilder startClass(String startClass) {
        this.startClass = startClass;
        return this;
    }

    AppBuilder jvmOptions(String... options) {
        this.jvmOptions = List.of(options);
        return this;
    }

    AppBuilder args(String... args) {
        this.args = List.of(args);
        return this;
    }

    AppBuilder splash(String splash) {
        this.splash = Path.of(splash);
        return this;
    }

    AppBuilder requiredModules(String... modules) {
        this.requiredModules = Set.of(modules);
        return this;
    }

    Application build() {
        return new Application(name, id, version, jars, moduleJars, main, mainModule, startClass, jvmOptions, args,
                splash, splash == null ? null : splash.getFileName().toString(), requiredModules, List.of(),
                new ManifestClassPath(java.util.Map.of(), List.of(), List.of()), List.of());
    }
}
