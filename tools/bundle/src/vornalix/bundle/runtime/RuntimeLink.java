// The bundle's runtime made by jlink from the chosen JDK, with the launcher library where the
// launcher looks for it.
package vornalix.bundle.runtime;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.process.Processes;

public final class RuntimeLink {
    private RuntimeLink() {}

    /**
     * Links the runtime into {@code home} from {@code jdk} with the modules chosen for the bundle,
     * compressed as asked, with only the data of {@code locales} (null: all).
     */
    public static JavaRuntime make(List<String> modules, JavaRuntime jdk, Jmods jmods, Compression compression,
            List<String> locales, Path home, JdkTools tools) {
        return make(modules, List.of(), jdk, jmods, compression, locales, home, tools);
    }

    /** The same with the modules of {@code moduleJars} too, which {@code modules} names. */
    public static JavaRuntime make(List<String> modules, List<Path> moduleJars, JavaRuntime jdk, Jmods jmods,
            Compression compression, List<String> locales, Path home, JdkTools tools) {
        List<String> args = new ArrayList<>(List.of("--output", home.toString()));
        args.addAll(args(modules, moduleJars, jdk, jmods, compression, locales));
        try {
            tools.runApart("jlink", args);
        } catch (JdkTools.ToolFailure f) {
            throw new BundleException("jlink failed to make the runtime: " + f.causeOrNone());
        }
        linkLauncherLibrary(home);
        return JavaRuntime.at(home);
    }

    /**
     * jlink's options but its output: everything that decides the runtime's bytes; with
     * {@code jmods} (null: the JDK's own) the modules come from them. A macOS runtime's native
     * debug symbols are not stripped here: jlink would strip them with this machine's objcopy.
     */
    public static List<String> args(List<String> modules, JavaRuntime jdk, Jmods jmods, Compression compression,
            List<String> locales) {
        return args(modules, List.of(), jdk, jmods, compression, locales);
    }

    /**
     * The same with the application's {@code moduleJars} on jlink's module path, before the JDK's
     * modules (its jmods, where it has them; else jlink takes them from the JDK's own image).
     */
    public static List<String> args(List<String> modules, List<Path> moduleJars, JavaRuntime jdk, Jmods jmods,
            Compression compression, List<String> locales) {
        List<String> args = new ArrayList<>();
        List<String> path = new ArrayList<>();
        moduleJars.forEach(j -> path.add(j.toAbsolutePath().toString()));
        if (jmods != null) {
            path.add(jmods.dir().toString());
        } else if (!moduleJars.isEmpty() && Files.isDirectory(jdk.home().resolve("jmods"))) {
            path.add(jdk.home().resolve("jmods").toString());
        }
        if (!path.isEmpty()) {
            args.addAll(List.of("--module-path", String.join(java.io.File.pathSeparator, path)));
        }
        String strip = jmods != null && jmods.binary().os() == vornalix.bundle.macho.BinaryInfo.Os.MACOS
                ? "--strip-java-debug-attributes" : strip(jdk, System.getenv("PATH"));
        args.addAll(List.of("--add-modules", String.join(",", modules), strip, "--no-header-files", "--no-man-pages"));
        args.addAll(compression.jlinkArgs(jdk.feature()));
        if (locales != null) {
            args.add("--include-locales=" + String.join(",", locales));
        }
        return args;
    }

    /**
     * What jlink strips: debug attributes and native debug symbols, except that a Linux JDK
     * strips the symbols with objcopy, which the machine may lack; then its files keep them.
     */
    static String strip(JavaRuntime jdk, String pathVariable) {
        boolean needsObjcopy = Files.exists(jdk.home().resolve("lib/libjli.so"));
        if (needsObjcopy && Processes.onPath("objcopy", pathVariable).isEmpty()) {
            return "--strip-java-debug-attributes";
        }
        return "--strip-debug";
    }

    /**
     * The launcher loads a macOS runtime's launcher library; a Linux runtime names it libjli.so and
     * finds its home from where that file really lies, so a relative link at the first place the
     * launcher looks serves.
     */
    public static void linkLauncherLibrary(Path home) {
        List<String> places = JavaRuntime.MACOS_LAUNCHER_LIBRARIES;
        if (places.stream().anyMatch(p -> Files.exists(home.resolve(p), LinkOption.NOFOLLOW_LINKS))) {
            return;
        }
        Path first = home.resolve(places.get(0));
        Path own = home.resolve("lib/libjli.so");
        if (!Files.exists(own)) {
            throw new BundleException("the runtime made by jlink has no launcher library (" + places.get(0) + ")");
        }
        try {
            Files.createSymbolicLink(first, first.getParent().relativize(own));
        } catch (IOException e) {
            throw new BundleException("cannot link " + first + ": " + FileOps.reason(e));
        }
    }
}
