// The bundle's runtime made by jlink from the chosen JDK, with the launcher library where the
// launcher looks for it.
package vornalix.bundle;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

final class RuntimeLink {
    private RuntimeLink() {}

    /** Links the runtime into {@code home} with the modules chosen for the bundle. */
    static JavaRuntime make(RuntimePlan plan, Application app, Path appDir, Path home, JdkTools tools,
            Output output) {
        List<String> modules = ModuleSelection.choose(plan, app, appDir, tools);
        output.say("runtime: " + String.join(",", modules) + ", by jlink from " + plan.jdk().describe() + ", "
                + plan.compression().describe());
        List<String> args = new ArrayList<>(List.of("--add-modules", String.join(",", modules), "--output",
                home.toString(), strip(plan.jdk(), System.getenv("PATH")), "--no-header-files", "--no-man-pages"));
        args.addAll(plan.compression().jlinkArgs(plan.jdk().feature()));
        try {
            tools.runApart("jlink", args);
        } catch (JdkTools.ToolFailure f) {
            throw new BundleException("jlink failed to make the runtime: " + f.cause());
        }
        linkLauncherLibrary(home);
        return JavaRuntime.at(home);
    }

    /**
     * What jlink strips: debug attributes and native debug symbols, except that a Linux JDK
     * strips the symbols with objcopy, which the machine may lack; then its files keep them.
     */
    static String strip(Jdk jdk, String pathVariable) {
        boolean needsObjcopy = Files.exists(jdk.home().resolve("lib/libjli.so"));
        if (needsObjcopy && Processes.onPath("objcopy", pathVariable).isEmpty()) {
            return "--strip-java-debug-attributes";
        }
        return "--strip-debug";
    }

    /**
     * The launcher loads lib/libjli.dylib; a Linux runtime names it libjli.so and finds its home
     * from where that file really lies, so a relative link serves.
     */
    static void linkLauncherLibrary(Path home) {
        Path lib = home.resolve("lib");
        if (Files.exists(lib.resolve("libjli.dylib"), LinkOption.NOFOLLOW_LINKS)
                || Files.exists(lib.resolve("jli/libjli.dylib"), LinkOption.NOFOLLOW_LINKS)) {
            return;
        }
        if (!Files.exists(lib.resolve("libjli.so"))) {
            throw new BundleException("the runtime made by jlink has no launcher library (lib/libjli.dylib)");
        }
        try {
            Files.createSymbolicLink(lib.resolve("libjli.dylib"), Path.of("libjli.so"));
        } catch (IOException e) {
            throw new BundleException("cannot link " + lib.resolve("libjli.dylib") + ": " + FileOps.reason(e));
        }
    }
}
