// The plugin applied from its jar as a user applies it, in builds TestKit runs on this Gradle.
package vornalix.gradle;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertTrue;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Comparator;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;
import org.gradle.testkit.runner.BuildResult;
import org.gradle.testkit.runner.GradleRunner;
import org.gradle.testkit.runner.TaskOutcome;
import org.junit.BeforeClass;
import org.junit.Test;

public class BundlePluginTest {
    private static final Path PLUGIN = Path.of(System.getProperty("vx.plugin.jar"));
    private static final File GRADLE = new File(System.getProperty("vx.gradle.home"));
    private static final Path SOURCES = Path.of(System.getProperty("vx.projects"));
    private static final Path SCRATCH = Path.of(System.getProperty("vx.scratch"));

    @BeforeClass
    public static void emptyScratch() throws IOException {
        delete(SCRATCH);
        Files.createDirectories(SCRATCH);
    }

    @Test
    public void bundleStartsThenIsUpToDateThenIsRemadeWhenAnInputOrOutputChanges() throws Exception {
        Path project = copy("hello");
        Path app = project.resolve("build/Hello.app");
        Path zip = project.resolve("build/Hello.zip");

        BuildResult made = run(project).build();
        assertEquals(made.getOutput(), TaskOutcome.SUCCESS, made.task(":bundle").getOutcome());
        // The default JDK is named, and the tool's lines are in the log.
        assertTrue(made.getOutput(), made.getOutput().contains("The bundle's runtime is made from the JDK "));
        assertTrue(made.getOutput(), made.getOutput().contains("(the JDK running Gradle: Gradle "));
        assertTrue(made.getOutput(), made.getOutput().contains("vornalix-bundle: made " + app));
        List<String> lines = start(app);
        String appDir = app.resolve("Contents/app").toRealPath().toFile().toURI().toString();
        assertEquals(List.of("greeting=hello", "dependency=" + appDir + "greeting.jar", "from=gradle",
                "arg=first", "arg=second one"), lines);
        assertTrue(Files.isRegularFile(app.resolve("Contents/app/hello.jar")));
        assertTrue(Files.isRegularFile(app.resolve("Contents/app/notes.properties")));
        assertTrue(Files.isRegularFile(zip));
        // Where the kit has a child keeper, the plugin carries it into Gradle's user home, out of any clean's reach.
        boolean carried;
        try (java.util.jar.JarFile jar = new java.util.jar.JarFile(PLUGIN.toFile())) {
            carried = jar.getEntry("vornalix/gradle/vornalix-reaper") != null;
        }
        if (carried) {
            try (java.util.stream.Stream<Path> kept = Files.list(SCRATCH.resolve("gradle-home/caches/vornalix-bundle"))) {
                assertTrue(kept.anyMatch(d -> Files.isExecutable(d.resolve("vornalix-reaper"))));
            }
        }

        BuildResult again = run(project).build();
        assertEquals(again.getOutput(), TaskOutcome.UP_TO_DATE, again.task(":bundle").getOutcome());

        // An output gone: the task runs again and replaces what it made.
        Files.delete(zip);
        BuildResult remade = run(project).build();
        assertEquals(remade.getOutput(), TaskOutcome.SUCCESS, remade.task(":bundle").getOutcome());
        assertTrue(Files.isRegularFile(zip));

        // A source of the dependency changed: its jar, then the bundle, are made again.
        Path greeting = project.resolve("greeting/src/main/java/greeting/Greeting.java");
        Files.writeString(greeting, Files.readString(greeting).replace("\"hello\"", "\"hello again\""));
        BuildResult changed = run(project).build();
        assertEquals(changed.getOutput(), TaskOutcome.SUCCESS, changed.task(":bundle").getOutcome());
        assertEquals("greeting=hello again", start(app).get(0));
    }

    @Test
    public void anUnknownOptionFailsTheTaskWithTheToolsLine() throws Exception {
        Path project = copy("bad-option");
        BuildResult failed = run(project).buildAndFail();
        assertEquals(failed.getOutput(), TaskOutcome.FAILED, failed.task(":bundle").getOutcome());
        assertTrue(failed.getOutput(), failed.getOutput().contains(
                "> vornalix-bundle: unknown option: --no-such-option (see --help)"));
        // Nothing is left where the bundle would have been, not even the directory Gradle made.
        assertFalse(failed.getOutput(), Files.exists(project.resolve("build/bad-option.app")));
    }

    private static GradleRunner run(Path project) {
        return GradleRunner.create()
                .withGradleInstallation(GRADLE)
                .withTestKitDir(SCRATCH.resolve("gradle-home").toFile())
                .withProjectDir(project.toFile())
                .withArguments("--offline", "bundle");
    }

    /** The launcher's lines: it runs the application, which ends by itself. */
    private static List<String> start(Path app) throws Exception {
        Path log = Files.createTempFile(SCRATCH, "run", ".log");
        Process p = new ProcessBuilder(app.resolve("Contents/MacOS/Hello").toString())
                .redirectErrorStream(true).redirectOutput(log.toFile()).start();
        if (!p.waitFor(120, TimeUnit.SECONDS)) {
            p.destroyForcibly().waitFor();
            throw new AssertionError(app + " did not end: " + Files.readString(log));
        }
        assertEquals(Files.readString(log), 0, p.exitValue());
        return Files.readAllLines(log);
    }

    /** The project from the test sources, with the plugin jar's path written into its build files. */
    private static Path copy(String name) throws IOException {
        Path from = SOURCES.resolve(name);
        Path to = SCRATCH.resolve(name);
        try (Stream<Path> files = Files.walk(from)) {
            for (Path f : (Iterable<Path>) files::iterator) {
                Path target = to.resolve(from.relativize(f).toString());
                if (Files.isDirectory(f)) {
                    Files.createDirectories(target);
                } else if (f.getFileName().toString().endsWith(".gradle")) {
                    Files.writeString(target, Files.readString(f).replace("@plugin.jar@", PLUGIN.toString()),
                            StandardCharsets.UTF_8);
                } else {
                    Files.copy(f, target);
                }
            }
        }
        return to;
    }

    private static void delete(Path dir) throws IOException {
        if (!Files.exists(dir)) {
            return;
        }
        try (Stream<Path> files = Files.walk(dir)) {
            for (Path f : (Iterable<Path>) files.sorted(Comparator.reverseOrder())::iterator) {
                Files.delete(f);
            }
        }
    }
}
