// Which JDK modules go into the runtime: what the jars and module descriptors need, the
// service modules no analysis sees, and what the packager adds.
package vornalix.bundle.make;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Set;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.options.Options;
import vornalix.bundle.process.Logs;
import vornalix.bundle.request.Application;
import vornalix.bundle.request.RuntimePlan;
import vornalix.bundle.runtime.JdkTools;

public final class ModuleSelection {
    /** A module found only through a service lookup, with what an application loses without it. */
    record ServiceModule(String name, String size, String loses) {}

    /** Added by default: a desktop application that lacks them fails quietly at run time. */
    static final List<ServiceModule> SERVICE_MODULES = List.of(
            new ServiceModule("jdk.crypto.ec", "0.2 MB", "elliptic-curve TLS (a module of its own up to Java 21)"),
            new ServiceModule("jdk.charsets", "2 MB", "the charsets beyond the standard ones (Shift_JIS, EUC-KR, IBM...)"),
            new ServiceModule("jdk.localedata", "22-26 MB", "dates, numbers and names in every language but English"),
            new ServiceModule("jdk.zipfs", "0.2 MB", "zip and jar files as file systems"));

    private ModuleSelection() {}

    public static String helpText() {
        StringBuilder b = new StringBuilder("Without " + Options.MODULES + " the runtime also gets these service modules (sizes in a\n"
                + "runtime made by jlink):\n");
        for (ServiceModule m : SERVICE_MODULES) {
            String head = "  " + m.name() + " (" + m.size() + ")";
            b.append(head).append(" ".repeat(Math.max(1, 30 - head.length()))).append(m.loses()).append('\n');
        }
        return b.toString();
    }

    /** The modules for a runtime of the bundle whose jars are in {@code appDir}. */
    public static List<String> choose(RuntimePlan plan, Application app, Path appDir, JdkTools tools) {
        Set<String> jdkModules = plan.jdkModules();
        Set<String> chosen = new LinkedHashSet<>();
        if (plan.modules() != null) {
            chosen.addAll(plan.modules());
        } else {
            chosen.add("java.base");
            chosen.addAll(jdepsFinds(plan, app, appDir, tools));
            chosen.addAll(app.requiredModules());
            if (app.splashName() != null) {
                chosen.add("java.desktop");
            }
            SERVICE_MODULES.forEach(m -> chosen.add(m.name()));
        }
        chosen.addAll(plan.addModules());
        // jdeps may name application modules too; the runtime takes only the JDK's.
        List<String> kept = new ArrayList<>();
        for (String m : chosen) {
            if (jdkModules.contains(m) || plan.modules() != null) {
                kept.add(m);
            }
        }
        return kept;
    }

    private static List<String> jdepsFinds(RuntimePlan plan, Application app, Path appDir, JdkTools tools) {
        List<String> args = new ArrayList<>(List.of("--print-module-deps", "--ignore-missing-deps"));
        if (plan.jdk().feature() > 0) {
            args.addAll(List.of("--multi-release", Integer.toString(plan.jdk().feature())));
        }
        if (!app.moduleJars().isEmpty()) {
            args.addAll(List.of("--module-path", appDir.resolve("mods").toString()));
        }
        app.jars().forEach(j -> args.add(appDir.resolve(j.getFileName().toString()).toString()));
        app.moduleJars().forEach(j -> args.add(appDir.resolve("mods").resolve(j.getFileName().toString()).toString()));
        if (app.jars().isEmpty() && app.moduleJars().isEmpty()) {
            return List.of();
        }
        Path log;
        try {
            log = tools.run("jdeps", args);
        } catch (JdkTools.ToolFailure f) {
            throw new BundleException("jdeps could not read the jars (" + f.cause() + "): name the modules with " + Options.MODULES);
        }
        List<String> lines = Logs.lines(log);
        List<String> found = new ArrayList<>();
        if (!lines.isEmpty()) {
            for (String m : lines.get(lines.size() - 1).split(",")) {
                if (!m.isBlank()) {
                    found.add(m.strip());
                }
            }
        }
        return found;
    }
}
