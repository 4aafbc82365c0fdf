// Which JDK modules go into the runtime: what the jars and module descriptors need, the
// service modules no analysis sees, and what the packager adds.
package vornalix.bundle.make;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.jar.ClassPathJar;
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
        StringBuilder b = new StringBuilder("Without " + Options.MODULES
                + " the runtime also gets these service modules (sizes in a\n"
                + "runtime made by jlink):\n");
        for (ServiceModule m : SERVICE_MODULES) {
            String head = "  " + m.name() + " (" + m.size() + ")";
            b.append(head).append(" ".repeat(Math.max(1, 30 - head.length()))).append(m.loses()).append('\n');
        }
        return b.toString();
    }

    /**
     * The modules for a runtime of the bundle, read from the jars as given, before anything is
     * copied: what the runtime has decides what the training needs (a display).
     */
    public static List<String> choose(RuntimePlan plan, Application app, JdkTools tools, Path scratch) {
        Set<String> jdkModules = plan.jdkModules();
        Set<String> chosen = new LinkedHashSet<>();
        if (plan.modules() != null) {
            chosen.addAll(plan.modules());
        } else {
            chosen.add("java.base");
            chosen.addAll(jdepsFinds(plan, app, tools, scratch));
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

    private static List<String> jdepsFinds(RuntimePlan plan, Application app, JdkTools tools, Path scratch) {
        List<String> options = new ArrayList<>(List.of("--print-module-deps", "--ignore-missing-deps"));
        if (plan.jdk().feature() > 0) {
            options.addAll(List.of("--multi-release", Integer.toString(plan.jdk().feature())));
        }
        if (!app.moduleJars().isEmpty()) {
            List<String> path = new ArrayList<>();
            app.moduleJars().forEach(j -> path.add(j.toAbsolutePath().toString()));
            options.addAll(List.of("--module-path", String.join(java.io.File.pathSeparator, path)));
        }
        // The class path jars as the JVM loads them: a modular jar there is no module.
        Map<String, Path> classPath = new LinkedHashMap<>();
        app.jars().forEach(j -> classPath.put(Options.JAR + " " + j, j));
        app.classPath().reached().forEach(r -> classPath.put(r.facts().file().toString(), r.facts().file()));
        Map<String, String> args = new LinkedHashMap<>();
        Path plain = scratch.resolve("jdeps");
        int n = 0;
        for (Map.Entry<String, Path> j : classPath.entrySet()) {
            Path file = j.getValue();
            if (ClassPathJar.isModular(file)) {
                FileOps.makeDirs(plain);
                Path copy = plain.resolve(n++ + "-" + file.getFileName());
                ClassPathJar.withoutModuleInfo(file, copy);
                file = copy;
            }
            args.put(j.getKey(), file.toAbsolutePath().toString());
        }
        app.moduleJars().forEach(j -> args.put(Options.MODULE_JAR + " " + j, j.toAbsolutePath().toString()));
        if (args.isEmpty()) {
            return List.of();
        }
        List<String> all = new ArrayList<>(options);
        all.addAll(args.values());
        Path log;
        try {
            log = tools.run("jdeps", all);
        } catch (JdkTools.ToolFailure f) {
            throw new BundleException(unread(tools, options, args, f));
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

    /** Why jdeps could not read the jars: the first that it cannot read alone, and what to do. */
    private static String unread(JdkTools tools, List<String> options, Map<String, String> args,
            JdkTools.ToolFailure all) {
        String advice = ": name the runtime's modules with " + Options.MODULES + " (jdeps --print-module-deps"
                + " --ignore-missing-deps on the jars gives a first list)";
        if (args.size() > 1) {
            for (Map.Entry<String, String> a : args.entrySet()) {
                List<String> one = new ArrayList<>(options);
                one.add(a.getValue());
                try {
                    tools.run("jdeps", one);
                } catch (JdkTools.ToolFailure f) {
                    return "jdeps cannot read " + a.getKey() + " (" + f.cause() + ")" + advice;
                }
            }
        }
        return "jdeps cannot read " + (args.size() == 1 ? args.keySet().iterator().next() : "the jars together")
                + " (" + all.cause() + ")" + advice;
    }
}
