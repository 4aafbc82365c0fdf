// A temporary directory for one check, removed with everything in it when the check ends.
package vornalix.bundle.testing;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.Comparator;
import java.util.List;
import java.util.stream.Stream;

public final class TempDir implements AutoCloseable {
    public final Path path;

    public TempDir() throws IOException {
        path = Files.createTempDirectory("vx-unit-").toRealPath();
    }

    public Path resolve(String other) {
        return path.resolve(other);
    }

    @Override
    public void close() throws IOException {
        List<Path> all;
        try (Stream<Path> walk = Files.walk(path)) {
            all = walk.sorted(Comparator.reverseOrder()).toList();
        }
        for (Path p : all) {
            // Directories copied without write permission are opened up first.
            if (Files.isDirectory(p, LinkOption.NOFOLLOW_LINKS)) {
                Files.setPosixFilePermissions(p, PosixFilePermissions.fromString("rwx------"));
            }
        }
        for (Path p : all) {
            Files.delete(p);
        }
    }
}
