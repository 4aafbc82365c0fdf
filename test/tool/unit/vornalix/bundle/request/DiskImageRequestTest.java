// Checks of the disk image's size check before anything is made: the tool's own image refuses
// a shipped file of 2 GiB (sparse here), inside a tree or given itself; hdiutil's holds any.
package vornalix.bundle.request;

import java.io.RandomAccessFile;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Map;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.TempDir;

final class DiskImageRequestTest {
    private DiskImageRequestTest() {}

    public static void main(String[] args) throws Exception {
        try (TempDir tmp = new TempDir()) {
            Path content = Files.createDirectories(tmp.resolve("content/sub"));
            Path big = content.resolve("big.bin");
            try (RandomAccessFile f = new RandomAccessFile(big.toFile(), "rw")) {
                f.setLength(1L << 31);
            }
            Path image = tmp.resolve("App.dmg");
            DiskImageRequest here = new DiskImageRequest(image, "App", null);
            String why = " is 2147483648 bytes: a Mac reads a disk image's files only below 2 GiB";
            Check.fails(BundleException.class, "--dmg " + image + ": " + big + " of --app-content content" + why,
                    "in a tree", () -> here.checkSizes(Map.of("--app-content content", tmp.resolve("content"))));
            Check.fails(BundleException.class, "--dmg " + image + ": --jar big.bin" + why,
                    "given itself", () -> here.checkSizes(Map.of("--jar big.bin", big)));
            Check.run("by hdiutil", () -> new DiskImageRequest(image, "App", Path.of("/usr/bin/hdiutil"))
                    .checkSizes(Map.of("--jar big.bin", big)));
        }
        Check.done();
    }
}
