// The entries of a runtime's home that are not directories, by the tool's one walk: links are not followed.
package vornalix.bundle.runtime;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;
import vornalix.bundle.files.Tree;

/**
 * A walk of a runtime's home for its files, links and what else is neither: a directory that
 * cannot be read below {@code root} is reported as an {@link UncheckedIOException}, {@code root}
 * itself as the {@link IOException}, so that the refusals of the runtime read as they always have.
 */
final class HomeFiles {
    interface Each {
        void accept(Path path, BasicFileAttributes attrs) throws IOException;
    }

    private HomeFiles() {}

    static void forEach(Path root, Each each) throws IOException {
        Tree.walk(root, new Tree.Visitor() {
            @Override
            public void entry(Path path, BasicFileAttributes attrs) throws IOException {
                each.accept(path, attrs);
            }

            @Override
            public void leave(Path dir, IOException failure) {
                if (failure != null) {
                    throw new UncheckedIOException(failure);
                }
            }

            @Override
            public void failed(Path path, IOException failure) throws IOException {
                if (path.equals(root)) {
                    throw failure;
                }
                throw new UncheckedIOException(failure);
            }
        });
    }
}
