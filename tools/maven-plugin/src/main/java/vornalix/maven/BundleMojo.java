// The goal bundle: the project's jars made into an application bundle by the tool, in Maven's JVM.
package vornalix.maven;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.io.PrintWriter;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.List;
import java.util.ServiceLoader;
import java.util.spi.ToolProvider;
import org.apache.maven.artifact.Artifact;
import org.apache.maven.plugin.AbstractMojo;
import org.apache.maven.plugin.MojoExecutionException;
import org.apache.maven.plugin.MojoFailureException;
import org.apache.maven.plugins.annotations.LifecyclePhase;
import org.apache.maven.plugins.annotations.Mojo;
import org.apache.maven.plugins.annotations.Parameter;
import org.apache.maven.plugins.annotations.ResolutionScope;
import org.apache.maven.project.MavenProject;
import org.codehaus.plexus.configuration.PlexusConfiguration;
import vornalix.bundle.cli.LineWriter;

/**
 * Makes {@code out} with the bundle tool: the project's jar and its runtime dependencies, unless
 * {@code options} give {@code jar} or {@code module-jar}, and the launcher built with this plugin.
 */
@Mojo(name = "bundle", defaultPhase = LifecyclePhase.PACKAGE,
        requiresDependencyResolution = ResolutionScope.RUNTIME, threadSafe = true)
public final class BundleMojo extends AbstractMojo {
    /** The tool's name, as the tool's own files in the plugin give it. */
    static final String TOOL = toolName();

    /** The bundle to make, OUT/Name.app; Name is the application's name unless options give one. */
    @Parameter(defaultValue = "${project.build.directory}/${project.artifactId}.app", required = true)
    private File out;

    /**
     * The tool's options, one element each, named as in {@code vornalix-bundle --help} without the
     * leading dashes: {@code <main>com.example.Main</main>}, {@code <jvm-option>-Xmx1g</jvm-option>}
     * (once per value for a repeatable one), {@code <train/>}. Relative files are the project's.
     */
    @Parameter
    private PlexusConfiguration options;

    /** Where the tool finds its child keeper in the JVM it runs in. */
    private static final String KEEPER_PROPERTY = "vornalix.reaper";

    @Parameter(defaultValue = "${project}", readonly = true, required = true)
    private MavenProject project;

    @Override
    public void execute() throws MojoExecutionException, MojoFailureException {
        ProjectDefaults defaults = new ProjectDefaults();
        List<String> args = ToolArguments.of(elements(), project.getBasedir().toPath(), out.toPath(), defaults);
        defaults.keeper();
        getLog().debug(TOOL + " " + String.join(" ", args));
        List<String> errors = new ArrayList<>();
        int status;
        try (LineWriter outLines = new LineWriter(getLog()::info);
                LineWriter errLines = new LineWriter(errors::add);
                PrintWriter outWriter = new PrintWriter(outLines);
                PrintWriter errWriter = new PrintWriter(errLines)) {
            status = tool().run(outWriter, errWriter, args.toArray(String[]::new));
        }
        if (status != 0) {
            throw new MojoFailureException(errors.isEmpty()
                    ? TOOL + " ended with exit status " + status
                    : String.join("\n", errors));
        }
        errors.forEach(getLog()::warn);
    }

    private static String toolName() {
        try (InputStream in = BundleMojo.class.getResourceAsStream("/vornalix/bundle/program")) {
            if (in == null) {
                throw new IllegalStateException("the plugin holds no vornalix/bundle/program");
            }
            return new String(in.readAllBytes(), StandardCharsets.UTF_8).strip();
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    /** The tool, found by the class loader that loaded this plugin (and the tool with it). */
    static ToolProvider tool() throws MojoExecutionException {
        for (ToolProvider t : ServiceLoader.load(ToolProvider.class, BundleMojo.class.getClassLoader())) {
            if (t.name().equals(TOOL)) {
                return t;
            }
        }
        throw new MojoExecutionException("the plugin's class path holds no " + TOOL + " tool");
    }

    private List<ToolArguments.Element> elements() {
        List<ToolArguments.Element> list = new ArrayList<>();
        if (options != null) {
            for (PlexusConfiguration c : options.getChildren()) {
                list.add(new ToolArguments.Element(c.getName(), c.getValue(), c.getChildCount() > 0));
            }
        }
        return list;
    }

    private final class ProjectDefaults implements ToolArguments.Defaults {
        @Override
        public List<Path> jars() throws MojoFailureException {
            File main = project.getArtifact().getFile();
            if (main == null || !main.isFile()) {
                throw new MojoFailureException("the project's jar is not made yet: run the goal in the package"
                        + " phase (mvn package), or give <jar> in <options>");
            }
            List<Path> jars = new ArrayList<>(List.of(main.toPath()));
            for (Artifact a : project.getArtifacts()) {
                if (a.getArtifactHandler().isAddedToClasspath() && a.getFile() != null
                        && (Artifact.SCOPE_COMPILE.equals(a.getScope()) || Artifact.SCOPE_RUNTIME.equals(a.getScope()))) {
                    jars.add(a.getFile().toPath());
                }
            }
            return jars;
        }

        @Override
        public Path launcher() throws MojoExecutionException {
            return unpack("vornalix-launcher", true);
        }

        @Override
        public Path entitlements() throws MojoExecutionException {
            return unpack("launcher.entitlements", false);
        }

        /**
         * The tool's child keeper, where the plugin carries one (a Linux kit): the tool in this JVM
         * runs its children under it, as the command does, once the first run has named it.
         */
        void keeper() throws MojoExecutionException {
            synchronized (BundleMojo.class) {
                if (System.getProperty(KEEPER_PROPERTY) == null
                        && BundleMojo.class.getResource("vornalix-reaper") != null) {
                    System.setProperty(KEEPER_PROPERTY, unpack("vornalix-reaper", true).toString());
                }
            }
        }

        /** A file the plugin carries, written to the build directory (replaced whole, never half). */
        private Path unpack(String name, boolean executable) throws MojoExecutionException {
            Path dir = Path.of(project.getBuild().getDirectory(), "vornalix");
            Path target = dir.resolve(name);
            try (InputStream in = BundleMojo.class.getResourceAsStream(name)) {
                if (in == null) {
                    throw new MojoExecutionException("the plugin holds no " + name);
                }
                Files.createDirectories(dir);
                Path part = Files.createTempFile(dir, name, ".part");
                try {
                    Files.copy(in, part, StandardCopyOption.REPLACE_EXISTING);
                    if (executable) {
                        Files.setPosixFilePermissions(part, PosixFilePermissions.fromString("rwxr-xr-x"));
                    }
                    Files.move(part, target, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
                } finally {
                    Files.deleteIfExists(part);
                }
            } catch (IOException e) {
                throw new MojoExecutionException("cannot write " + target + ": " + e.getMessage(), e);
            }
            return target;
        }
    }
}
