// Checks of what a disk image refuses to hold for a Mac, whatever part of the bundle it is in: a
// file of 2 GiB or more (sparse here: nothing is written), a link whose target is 1,024 bytes
// or more; and the volume names its primary descriptor can hold.
package vornalix.bundle.dmg;

import java.io.RandomAccessFile;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.TempDir;

final class ImageTreeTest {
    private ImageTreeTest() {}

    public static void main(String[] args) throws Exception {
        try (TempDir tmp = new TempDir()) {
            record Case(String name, long size, String target, String refusal) {}
            long gib2 = 1L << 31;
            for (Case c : List.of(
                    new Case("a file one byte under 2 GiB", gib2 - 1, null, null),
                    new Case("a file of 2 GiB", gib2, null,
                            "2147483648 bytes: a Mac reads a disk image's files only below 2 GiB"),
                    new Case("a file of 4,250,000,000 bytes", 4_250_000_000L, null,
                            "4250000000 bytes: a Mac reads a disk image's files only below 2 GiB"),
                    new Case("a link of 1,023 bytes", 0, "x/".repeat(511) + "y", null),
                    new Case("a link of 1,024 bytes", 0, "x/".repeat(511) + "yy",
                            "a link whose target is 1024 bytes, and a Mac holds at most 1023"),
                    new Case("a link of 1,024 bytes of UTF-8", 0, "\u00e9".repeat(512),
                            "a link whose target is 1024 bytes, and a Mac holds at most 1023"))) {
                Path app = Files.createDirectories(tmp.resolve(c.name() + "/App.app/Contents/runtime"));
                Path entry = app.resolve("entry");
                if (c.target() != null) {
                    Files.createSymbolicLink(entry, Path.of(c.target()));
                } else {
                    try (RandomAccessFile f = new RandomAccessFile(entry.toFile(), "rw")) {
                        f.setLength(c.size());
                    }
                }
                Path bundle = app.getParent().getParent();
                if (c.refusal() == null) {
                    Check.run(c.name(), () -> DiskImage.volume(bundle, "App"));
                } else {
                    Check.fails(BundleException.class, "cannot put " + entry + " into the disk image: " + c.refusal(),
                            c.name(), () -> DiskImage.volume(bundle, "App"));
                }
            }
        }
        record Name(String given, String id) {}
        for (Name n : List.of(
                new Name("My App 2", "My App 2"),
                new Name("Caf\u00e9", "Cafe"),
                new Name("Cafe\u0301", "Cafe"),
                new Name("\u00c5ngstr\u00f6m \u4e16\u754c", "Angstrom __"),
                new Name("x".repeat(40), "x".repeat(32)))) {
            Check.eq(n.id(), IsoImage.volumeId(n.given()), n.given());
        }
        Check.done();
    }
}
