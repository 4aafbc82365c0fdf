// What a JDK's modules hold, read from its module image without running any of it.
package vornalix.bundle.runtime;

import java.io.IOException;
import java.net.URI;
import java.nio.file.FileSystem;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Map;
import java.util.Optional;
import java.util.TreeSet;
import java.util.stream.Stream;
import vornalix.bundle.base.BundleException;

public final class JdkModules {
    private JdkModules() {}

    /** What is read from the JDK's modules. */
    @FunctionalInterface
    private interface Reading<T> {
        T from(FileSystem modules) throws IOException;
    }

    /**
     * Reads the JDK's modules as a file system, /modules/NAME/... (the jrt file system): the
     * running JDK's own, or one opened for this reading alone and closed after it.
     */
    private static <T> T read(JavaRuntime jdk, Reading<T> reading) {
        try {
            if (jdk.runsThisTool()) {
                return reading.from(FileSystems.getFileSystem(URI.create("jrt:/")));
            }
            try (FileSystem fs = FileSystems.newFileSystem(URI.create("jrt:/"), Map.of("java.home", jdk.home().toString()))) {
                return reading.from(fs);
            }
        } catch (IOException | RuntimeException e) {
            throw new BundleException("cannot read the modules of the JDK " + jdk.home() + ": " + e.getMessage());
        }
    }

    /** The names of the JDK's modules. */
    public static TreeSet<String> names(JavaRuntime jdk) {
        return read(jdk, JdkModules::names);
    }

    private static TreeSet<String> names(FileSystem modules) throws IOException {
        TreeSet<String> names = new TreeSet<>();
        try (Stream<Path> s = Files.list(modules.getPath("/modules"))) {
            s.forEach(p -> names.add(p.getFileName().toString()));
        }
        return names;
    }

    /** The module of the JDK that holds a class ("a.b.C"), if any. */
    public static Optional<String> ofClass(JavaRuntime jdk, String className) {
        String file = className.replace('.', '/') + ".class";
        return read(jdk, fs -> {
            for (String m : names(fs)) {
                if (Files.isRegularFile(fs.getPath("/modules", m, file))) {
                    return Optional.of(m);
                }
            }
            return Optional.<String>empty();
        });
    }
}
