// Checks of the tool run in-process: found as a ToolProvider, its output only in the writers it
// is given, its exit status returned.
package vornalix.bundle.cli;

import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.io.PrintWriter;
import java.io.StringWriter;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.ServiceLoader;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.spi.ToolProvider;
import vornalix.bundle.options.Options;
import vornalix.bundle.request.Installed;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.TempDir;

final class BundleToolTest {
    private BundleToolTest() {}

    /** What one run wrote and returned. */
    record Ran(int status, String out, String err) {}

    static Ran run(ToolProvider tool, String... args) {
        StringWriter out = new StringWriter();
        StringWriter err = new StringWriter();
        int status = tool.run(new PrintWriter(out), new PrintWriter(err), args);
        return new Ran(status, out.toString(), err.toString());
    }

    public static void main(String[] args) {
        Check.run("the jar registers the tool under its name", () -> {
            ToolProvider found = ServiceLoader.load(ToolProvider.class, BundleToolTest.class.getClassLoader()).stream()
                    .map(ServiceLoader.Provider::get).filter(t -> t.name().equals("vornalix-bundle"))
                    .findFirst().orElse(null);
            Check.isTrue(found instanceof BundleTool, "ServiceLoader finds vornalix-bundle");
        });
        Check.run("exit statuses: help, a usage error, a failure", () -> {
            BundleTool tool = new BundleTool();
            Ran help = run(tool, "--help");
            Check.eq(0, help.status(), "--help");
            Check.isTrue(help.out().startsWith(Options.USAGE), "--help prints the usage");
            Check.eq("", help.err(), "--help's error output");
            Ran unknown = run(tool, "--bogus");
            Check.eq(2, unknown.status(), "unknown option");
            Check.eq("vornalix-bundle: unknown option: --bogus (see --help)\n", unknown.err(), "its line");
            Check.eq("", unknown.out(), "its output");
            Ran failed = run(tool, "--jar", "/nonexistent/a.jar", "--launcher", "/nonexistent/l", "Out.app");
            Check.eq(1, failed.status(), "a failure");
        });
        Check.run("two runs at once to two OUTs, and a bad one: output only in their writers", BundleToolTest::concurrent);
        Check.run("two runs at once to one OUT, one zip, one disk image: one makes it, the other says why",
                BundleToolTest::sameTarget);
        Check.run("an interrupted run says interrupted, whatever it was doing", BundleToolTest::interrupted);
        Check.run("a bundle put back is said also when the run then fails", () -> {
            try (TempDir tmp = new TempDir()) {
                Path out = tmp.resolve("App.app");
                // What a killed run left: the old bundle moved aside, the new one not yet in place.
                Path stale = tmp.resolve(".App.app.tmp.abcdefghij");
                for (Path b : List.of(stale.resolve("replaced"), stale.resolve("App.app"))) {
                    Files.createDirectories(b.resolve("Contents/MacOS"));
                    Files.writeString(b.resolve("Contents/Info.plist"), "<plist><dict><key>CFBundlePackageType</key>"
                            + "<string>APPL</string><key>CFBundleExecutable</key><string>App</string></dict></plist>");
                    Files.setPosixFilePermissions(Files.writeString(b.resolve("Contents/MacOS/App"), ""),
                            java.nio.file.attribute.PosixFilePermissions.fromString("rwxr-xr-x"));
                }
                Ran r = run(new BundleTool(), "--jar", System.getProperty("java.class.path").split(":")[0],
                        out.toString());
                Check.eq("vornalix-bundle: put back " + out + ", which an interrupted run had moved aside to replace it\n",
                        r.out(), "what it did");
                Check.eq("vornalix-bundle: " + out + " already exists (--force replaces it)\n", r.err(), "why it stops");
                Check.eq(List.of("App.app"), listed(tmp.path), "the emptied workspace is gone");
            }
        });
        Check.run("--version prints the version the build wrote", () -> {
            Ran v = run(new BundleTool(), "--version");
            Check.eq(0, v.status(), "--version");
            Check.isTrue(v.out().matches("vornalix-bundle [0-9]+\\.[0-9]+\\.[0-9]+\n"), v.out());
        });
        Check.run("the installed files beside the jar, by the build's layout", () -> {
            java.util.Properties layout = new java.util.Properties();
            layout.setProperty("launcher", "../../libexec/vornalix/vornalix-launcher");
            layout.setProperty("entitlements", "launcher.entitlements");
            Installed i = Installed.inLayout(Path.of("/opt/vx/share/vornalix"), layout);
            Check.eq(Path.of("/opt/vx/libexec/vornalix/vornalix-launcher"), i.launcher(), "launcher");
            Check.eq(Path.of("/opt/vx/share/vornalix/launcher.entitlements"), i.entitlements(), "entitlements");
        });
        Check.done();
    }

    /**
     * Two bundles made at once in this JVM, each to its own OUT, and a bad option meanwhile:
     * exit statuses 0, 0 and 2, each run's lines in its own writers, nothing on the process's
     * standard output or error.
     */
    private static void concurrent() throws Exception {
        String launcher = System.getProperty("vx.launcher");
        if (launcher == null) {
            System.out.println("two runs at once: skipped, no launcher for this host (a cross build)");
            return;
        }
        String toolJar = System.getProperty("java.class.path").split(":")[0];
        PrintStream stdout = System.out;
        PrintStream stderr = System.err;
        ByteArrayOutputStream leaked = new ByteArrayOutputStream();
        try (TempDir tmp = new TempDir()) {
            List<Callable<Ran>> runs = new ArrayList<>();
            for (String name : List.of("One", "Two")) {
                runs.add(() -> run(new BundleTool(), "--launcher", launcher, "--jdk", System.getProperty("java.home"),
                        "--jar", toolJar, "--modules", "java.base", "--arg", name, "--id", "org.example." + name,
                        tmp.resolve("out").resolve(name + ".app").toString()));
            }
            runs.add(() -> run(new BundleTool(), "--jar", toolJar, "--bogus", tmp.resolve("out/Bad.app").toString()));
            List<Future<Ran>> done;
            ExecutorService pool = Executors.newFixedThreadPool(runs.size());
            try {
                PrintStream trap = new PrintStream(leaked, true, "UTF-8");
                System.setOut(trap);
                System.setErr(trap);
                done = pool.invokeAll(runs);
            } finally {
                System.setOut(stdout);
                System.setErr(stderr);
                pool.shutdown();
            }
            for (int i = 0; i < 2; i++) {
                Ran r = done.get(i).get();
                String name = i == 0 ? "One" : "Two";
                Path app = tmp.resolve("out").resolve(name + ".app");
                Check.eq(0, r.status(), name + ": " + r.err());
                Check.eq("", r.err(), name + "'s errors");
                Check.isTrue(r.out().contains("vornalix-bundle: made " + app + " for "), name + ": " + r.out());
                Check.isTrue(Files.readString(app.resolve("Contents/app/" + name + ".cfg")).contains("arguments=" + name),
                        name + "'s configuration");
            }
            Ran bad = done.get(2).get();
            Check.eq(2, bad.status(), "the bad run");
            Check.eq("vornalix-bundle: unknown option: --bogus (see --help)\n", bad.err(), "its line");
            Check.eq(List.of("One.app", "Two.app"), listed(tmp.resolve("out")), "what OUT's directory holds");
        }
        Check.eq("", leaked.toString("UTF-8"), "the process's standard output and error");
    }

    /**
     * Pairs of runs started together in this JVM, to one OUT, or to two OUTs with one zip or one
     * disk image: one run makes a bundle that starts, the other fails with one line, and nothing
     * of the loser is left.
     */
    private static void sameTarget() throws Exception {
        String launcher = System.getProperty("vx.launcher");
        if (launcher == null) {
            System.out.println("two runs to one target: skipped, no launcher for this host (a cross build)");
            return;
        }
        String toolJar = System.getProperty("java.class.path").split(":")[0];
        String lost = "(is being made by another run \\(on .*\\): left to it"
                + "|appeared while the bundle was made: left as it is|already exists \\(--force replaces it\\))";
        for (String shared : List.of("OUT", "--zip", "--dmg")) {
            try (TempDir tmp = new TempDir()) {
                java.util.concurrent.CyclicBarrier together = new java.util.concurrent.CyclicBarrier(2);
                List<Callable<Ran>> runs = new ArrayList<>();
                for (String name : List.of("One", "Two")) {
                    List<String> args = new ArrayList<>(List.of("--launcher", launcher, "--jdk",
                            System.getProperty("java.home"), "--jar", toolJar, "--modules", "java.base", "--arg",
                            "--version", "--id", "org.example.Same", "--quiet"));
                    if (!shared.equals("OUT")) {
                        args.addAll(List.of(shared, tmp.resolve("dist/Same." + shared.substring(2)).toString()));
                    }
                    args.add(tmp.resolve("out").resolve((shared.equals("OUT") ? "Same" : name) + ".app").toString());
                    runs.add(() -> {
                        together.await();
                        return run(new BundleTool(), args.toArray(String[]::new));
                    });
                }
                ExecutorService pool = Executors.newFixedThreadPool(2);
                List<Future<Ran>> done;
                try {
                    done = pool.invokeAll(runs);
                } finally {
                    pool.shutdown();
                }
                List<Ran> made = new ArrayList<>();
                List<Ran> refused = new ArrayList<>();
                for (Future<Ran> f : done) {
                    (f.get().status() == 0 ? made : refused).add(f.get());
                }
                Check.eq(1, made.size(), shared + ": one run makes it: " + made + refused);
                Check.eq(1, refused.size(), shared + ": the other fails");
                if (made.size() != 1 || refused.size() != 1) {
                    continue;
                }
                Check.isTrue(refused.get(0).err().matches("vornalix-bundle: [^\\n]* " + lost + "\n"),
                        shared + ": one line: " + refused.get(0).err());
                Path app = tmp.resolve("out").resolve(shared.equals("OUT") ? "Same.app" : "One.app");
                if (!Files.exists(app)) {
                    app = tmp.resolve("out/Two.app");
                }
                ProcessBuilder start = new ProcessBuilder(app.resolve("Contents/MacOS").resolve(
                        app.getFileName().toString().replace(".app", "")).toString()).redirectErrorStream(true);
                // A sanitized launcher's leak check at exit stops the JVM's threads, which it does not survive.
                String asan = System.getenv("ASAN_OPTIONS");
                start.environment().put("ASAN_OPTIONS", (asan == null ? "" : asan + ":") + "detect_leaks=0");
                Process started = start.start();
                String said = new String(started.getInputStream().readAllBytes(), java.nio.charset.StandardCharsets.UTF_8);
                Check.eq(0, started.waitFor(), shared + ": the bundle starts: " + said);
                Check.isTrue(said.startsWith("vornalix-bundle "), shared + ": and runs: " + said);
                List<String> expected = new ArrayList<>(List.of(app.getFileName().toString()));
                Check.eq(expected, listed(tmp.resolve("out")), shared + ": beside it");
                if (!shared.equals("OUT")) {
                    Check.eq(List.of("Same." + shared.substring(2)), listed(tmp.resolve("dist")), shared + ": the file");
                }
            }
        }
    }

    /**
     * Runs interrupted once each step has begun (the workspace made, a child such as jlink
     * started, the zip being written): each says "interrupted" in one line and leaves nothing. A run that ended before
     * the step was seen is told, not judged.
     */
    private static void interrupted() throws Exception {
        String launcher = System.getProperty("vx.launcher");
        if (launcher == null) {
            System.out.println("interrupted runs: skipped, no launcher for this host (a cross build)");
            return;
        }
        String toolJar = System.getProperty("java.class.path").split(":")[0];
        for (String step : List.of("workspace", "child", "zip")) {
            try (TempDir tmp = new TempDir()) {
                Path out = tmp.resolve("out/Cut.app");
                Path dist = tmp.resolve("dist");
                java.util.concurrent.atomic.AtomicReference<Ran> ran = new java.util.concurrent.atomic.AtomicReference<>();
                Thread t = new Thread(() -> ran.set(run(new BundleTool(), "--launcher", launcher, "--jdk",
                        System.getProperty("java.home"), "--jar", toolJar, "--modules", "java.base", "--id",
                        "org.example.Cut", "--no-cache", "--zip", dist.resolve("Cut.zip").toString(), out.toString())));
                t.start();
                boolean seen = false;
                while (t.isAlive() && !seen) {
                    seen = begun(step, out.getParent(), dist);
                    if (seen) {
                        t.interrupt();
                    } else {
                        t.join(1);
                    }
                }
                t.join();
                if (!seen) {
                    System.out.println("interrupted at " + step + ": skipped, the run ended before it was seen");
                    continue;
                }
                Check.eq(1, ran.get().status(), step + ": " + ran.get());
                Check.eq("vornalix-bundle: interrupted\n", ran.get().err(), step + ": its line");
                Check.eq(List.of(), Files.isDirectory(out.getParent()) ? listed(out.getParent()) : List.of(),
                        step + ": nothing beside OUT");
                Check.eq(List.of(), Files.isDirectory(dist) ? listed(dist) : List.of(), step + ": nothing beside the zip");
            }
        }
    }

    /** Whether a run to out/Cut.app with --zip dist/Cut.zip has begun {@code step}. */
    private static boolean begun(String step, Path outDir, Path dist) throws Exception {
        Path dir = step.equals("zip") ? dist : outDir;
        String prefix = step.equals("zip") ? ".Cut.zip.tmp." : ".Cut.app.tmp.";
        if (!Files.isDirectory(dir)) {
            return false;
        }
        for (String name : listed(dir)) {
            Path ws = dir.resolve(name);
            if (!name.startsWith(prefix)) {
                continue;
            }
            if (step.equals("workspace")) {
                return true;
            }
            if (step.equals("child") && Files.isDirectory(ws.resolve("scratch"))) {
                try (var s = Files.list(ws.resolve("scratch"))) {
                    if (s.anyMatch(f -> f.getFileName().toString().endsWith(".log"))) {
                        return true;
                    }
                }
            }
            if (step.equals("zip") && Files.isDirectory(ws)) {
                try (var s = Files.list(ws)) {
                    if (s.anyMatch(f -> !f.getFileName().toString().equals("owner"))) {
                        return true;
                    }
                }
            }
        }
        return false;
    }

    private static List<String> listed(Path dir) throws Exception {
        try (var s = Files.list(dir)) {
            return s.map(p -> p.getFileName().toString()).sorted().toList();
        }
    }
}
