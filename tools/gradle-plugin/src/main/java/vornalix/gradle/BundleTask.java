// The task bundle: the project's jars made into an application bundle by the tool, in Gradle's JVM.
package vornalix.gradle;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.stream.Stream;
import org.gradle.api.DefaultTask;
import org.gradle.api.GradleException;
import org.gradle.api.file.FileCollection;
import org.gradle.api.tasks.Input;
import org.gradle.api.tasks.InputFiles;
import org.gradle.api.tasks.Internal;
import org.gradle.api.tasks.OutputDirectory;
import org.gradle.api.tasks.OutputFiles;
import org.gradle.api.tasks.TaskAction;
import vornalix.bundle.options.OptionTable;

/**
 * Makes {@link #getOut() out} with the bundle tool from the tool's {@link #getOptions() options};
 * without a {@code jar} or {@code module-jar} option, from {@link #getJars() jars} (the plugin
 * makes them the project's jar and runtime class path). Its inputs are the command line and the
 * files it names, its outputs the bundle and the files the options have the tool write, so an
 * unchanged build is up to date and a changed one replaces what the task made before.
 */
public class BundleTask extends DefaultTask {
    private static final String JAR = "--jar";
    private static final String MODULE_JAR = "--module-jar";
    private static final String JDK = "--jdk";
    private static final String RUNTIME_IMAGE = "--runtime-image";
    private static final String LAUNCHER = "--launcher";
    private static final String ENTITLEMENTS = "--entitlements";
    private static final String FORCE = "--force";
    /** Where the tool in this JVM finds its child keeper. */
    private static final String KEEPER_PROPERTY = "vornalix.reaper";
    private static final String KEEPER = "vornalix-reaper";

    private Object out;
    private final Map<String, Object> options = new LinkedHashMap<>();
    private FileCollection jars = getProject().files();
    private ProjectJdk jdk;

    /** The bundle to make, OUT/Name.app (default {@code build/<project name>.app}). */
    @OutputDirectory
    public File getOut() {
        return out == null ? new File(getProject().getBuildDir(), getProject().getName() + ".app") : getProject().file(out);
    }

    public void setOut(Object out) {
        this.out = out;
    }

    /**
     * The tool's options, named as in {@code vornalix-bundle --help} without the leading dashes, in
     * the tool's order: {@code main: 'com.example.Main'}, a list for a repeatable one
     * ({@code 'jvm-option': ['-Xmx1g']}), {@code true} for a flag ({@code false} leaves it out).
     * A path is the project's file ({@code project.files} takes it, a relative one from the
     * project's directory).
     */
    @Internal
    public Map<String, Object> getOptions() {
        return options;
    }

    public void setOptions(Map<String, ?> options) {
        this.options.clear();
        this.options.putAll(options);
    }

    /** Adds options: {@code options main: 'com.example.Main', train: true}. */
    public void options(Map<String, ?> more) {
        options.putAll(more);
    }

    /** The jars when the options give no {@code jar} or {@code module-jar}, the main jar first. */
    @Internal
    public FileCollection getJars() {
        return jars;
    }

    public void setJars(Object jars) {
        this.jars = getProject().files(jars);
    }

    /** The command line from the options and the defaults the project gives, but for the plugin's own files. */
    @Input
    public List<String> getArguments() {
        List<ToolArguments.Value> values = values();
        List<String> args = new ArrayList<>(values.stream().map(ToolArguments.Value::argument).toList());
        if (!ToolArguments.gives(values, JAR) && !ToolArguments.gives(values, MODULE_JAR)) {
            jars.getFiles().forEach(jar -> args.add(JAR + "=" + jar.getPath()));
        }
        if (!ToolArguments.gives(values, JDK) && !ToolArguments.gives(values, RUNTIME_IMAGE)) {
            args.add(JDK + "=" + jdk().home().getPath());
        }
        return args;
    }

    /**
     * What the run reads: the jars, the files the options name, and of the JDK its release file
     * (which a JDK updated in place changes), not its whole tree.
     */
    @InputFiles
    public FileCollection getReadFiles() {
        List<ToolArguments.Value> values = values();
        List<Object> read = new ArrayList<>();
        if (!ToolArguments.gives(values, JAR) && !ToolArguments.gives(values, MODULE_JAR)) {
            read.add(jars);
        }
        // The options' values as given, so that Gradle also runs the tasks that make them.
        options.forEach((name, value) -> {
            if (ToolArguments.use("--" + name) == OptionTable.PathUse.READ && !JDK.equals("--" + name)) {
                read.add(value);
            }
        });
        values.stream().filter(v -> v.option().equals(JDK)).forEach(v -> read.add(new File(v.file(), "release")));
        if (!ToolArguments.gives(values, JDK) && !ToolArguments.gives(values, RUNTIME_IMAGE)) {
            read.add(new File(jdk().home(), "release"));
        }
        return getProject().files(read.toArray());
    }

    /** What the run writes beside the bundle: the zip, the disk image, the training log the options name. */
    @OutputFiles
    public FileCollection getWrittenFiles() {
        return getProject().files(values().stream().filter(v -> v.use() == OptionTable.PathUse.WRITTEN)
                .map(ToolArguments.Value::file).toArray());
    }

    @TaskAction
    public void make() {
        List<ToolArguments.Value> values = values();
        if (!ToolArguments.gives(values, JDK) && !ToolArguments.gives(values, RUNTIME_IMAGE)) {
            getLogger().lifecycle("The bundle's runtime is made from the JDK {} ({})", jdk().home(), jdk().why());
        }
        List<String> args = new ArrayList<>(getArguments());
        if (!ToolArguments.gives(values, LAUNCHER)) {
            args.add(LAUNCHER + "=" + unpack("vornalix-launcher", true));
        }
        if (!ToolArguments.gives(values, ENTITLEMENTS)) {
            args.add(ENTITLEMENTS + "=" + unpack("launcher.entitlements", false));
        }
        // The task owns its output: a changed build replaces the bundle, zip and image it made.
        if (!ToolArguments.gives(values, FORCE)) {
            args.add(FORCE);
        }
        File bundle = getOut();
        args.add("--");
        args.add(bundle.getPath());
        removeIfEmpty(bundle.toPath());
        keeper();
        Tool.run(args, getLogger());
    }

    private List<ToolArguments.Value> values() {
        return ToolArguments.of(options, value -> new ArrayList<>(getProject().files(value).getFiles()));
    }

    private ProjectJdk jdk() {
        if (jdk == null) {
            jdk = ProjectJdk.of(getProject());
        }
        return jdk;
    }

    /**
     * Gradle makes a task's output directory before the task runs; the tool makes the bundle there
     * only where nothing is, so an empty directory (and only that) is taken away first.
     */
    private static void removeIfEmpty(Path bundle) {
        if (!Files.isDirectory(bundle, LinkOption.NOFOLLOW_LINKS)) {
            return;
        }
        try (Stream<Path> entries = Files.list(bundle)) {
            if (entries.findAny().isEmpty()) {
                Files.delete(bundle);
            }
        } catch (IOException e) {
            throw new GradleException("cannot remove the empty directory " + bundle + ": " + e.getMessage(), e);
        }
    }

    /**
     * The tool's child keeper, where the plugin carries one (a Linux kit), named to the tool in this
     * JVM before its first run, so that its children run under it as the command's do. A daemon
     * outlives the build, so the keeper lies in Gradle's user home under a name its bytes choose,
     * where no clean of a project removes it.
     */
    private void keeper() {
        synchronized (BundleTask.class) {
            if (System.getProperty(KEEPER_PROPERTY) != null || BundleTask.class.getResource(KEEPER) == null) {
                return;
            }
            byte[] bytes = carried(KEEPER);
            Path dir = getProject().getGradle().getGradleUserHomeDir().toPath().resolve("caches")
                    .resolve(Tool.NAME).resolve("keeper-" + digest(bytes));
            Path keeper = dir.resolve(KEEPER);
            if (!Files.isRegularFile(keeper, LinkOption.NOFOLLOW_LINKS)) {
                try {
                    Files.createDirectories(dir);
                } catch (IOException e) {
                    throw new GradleException("cannot make " + dir + ": " + e.getMessage(), e);
                }
                write(bytes, keeper, true);
            }
            System.setProperty(KEEPER_PROPERTY, keeper.toString());
        }
    }

    private static String digest(byte[] bytes) {
        try {
            byte[] d = java.security.MessageDigest.getInstance("SHA-256").digest(bytes);
            StringBuilder hex = new StringBuilder();
            for (int i = 0; i < 8; i++) {
                hex.append(String.format("%02x", d[i]));
            }
            return hex.toString();
        } catch (java.security.NoSuchAlgorithmException e) {
            throw new IllegalStateException(e);
        }
    }

    /** {@code bytes} as {@code target}, replaced whole, never half. */
    private static void write(byte[] bytes, Path target, boolean executable) {
        try {
            Path part = Files.createTempFile(target.getParent(), target.getFileName().toString(), ".part");
            try {
                Files.write(part, bytes);
                if (executable) {
                    Files.setPosixFilePermissions(part, PosixFilePermissions.fromString("rwxr-xr-x"));
                }
                Files.move(part, target, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
            } finally {
                Files.deleteIfExists(part);
            }
        } catch (IOException e) {
            throw new GradleException("cannot write " + target + ": " + e.getMessage(), e);
        }
    }

    /** A file the plugin carries, written to the task's temporary directory (replaced whole, never half). */
    private Path unpack(String name, boolean executable) {
        Path target = getTemporaryDir().toPath().resolve(name);
        write(carried(name), target, executable);
        return target;
    }

    /** The bytes of a file the plugin carries. */
    private static byte[] carried(String name) {
        try (InputStream in = BundleTask.class.getResourceAsStream(name)) {
            if (in == null) {
                throw new GradleException("the plugin holds no " + name);
            }
            return in.readAllBytes();
        } catch (IOException e) {
            throw new GradleException("cannot read the plugin's " + name + ": " + e.getMessage(), e);
        }
    }
}
