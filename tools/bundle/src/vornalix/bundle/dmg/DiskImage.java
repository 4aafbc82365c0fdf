// The disk image a Mac user downloads: the signed bundle beside a link to /Applications, made by
// hdiutil where the system has it and by the tool's own writer everywhere else.
package vornalix.bundle.dmg;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.process.Logs;
import vornalix.bundle.process.Processes;

/** The image of a bundle beside a link to /Applications, by hdiutil or by the tool's own writer. */
public final class DiskImage {
    static final String LINK = "Applications";
    static final String LINK_TARGET = "/Applications";
    /** Compressing a large bundle takes minutes on a slow disk; a bound still ends one that hangs. */
    private static final long SECONDS = 3600;

    private DiskImage() {}

    /** The tool's own image of {@code bundle}, with the link beside it: the same bundle, the same bytes. */
    public static void write(Path bundle, Path image, String volume) {
        IsoImage iso = volume(bundle, volume);
        try (Udif out = Udif.create(image)) {
            iso.write(out);
        } catch (IOException e) {
            throw new BundleException("cannot write the disk image " + image + ": " + FileOps.reason(e));
        }
    }

    /** The file system of the tool's image: the bundle and the link, dated as the bundle's newest file. */
    public static IsoImage volume(Path bundle, String volume) {
        ImageTree.Node app = ImageTree.read(bundle);
        long seconds = app.newest();
        return IsoImage.of(ImageTree.Node.directory("", 0755, seconds,
                List.of(app, ImageTree.Node.link(LINK, LINK_TARGET, seconds))), volume);
    }

    /**
     * hdiutil's image of {@code bundle} at {@code image}, made from {@code folder} (new, empty)
     * holding the bundle and the link, its output in {@code log}; the bundle returns after.
     */
    public static void withHdiutil(Path hdiutil, Path bundle, Path folder, Path log, Path image, String volume) {
        FileOps.makeDirs(folder);
        Path moved = folder.resolve(bundle.getFileName().toString());
        try {
            Files.createSymbolicLink(folder.resolve(LINK), Path.of(LINK_TARGET));
            Files.move(bundle, moved);
        } catch (IOException e) {
            throw new BundleException("cannot prepare the disk image's folder " + folder + ": " + FileOps.reason(e));
        }
        try {
            Processes.Result r = Processes.run(List.of(hdiutil.toString(), "create", "-srcfolder", folder.toString(),
                    "-volname", volume, "-fs", "HFS+", "-format", "UDZO", image.toString()), null, log, null, SECONDS);
            if (r.timedOut()) {
                throw new BundleException("hdiutil create took longer than " + SECONDS / 60 + " minutes");
            }
            if (r.exitCode() != 0 || !Files.isRegularFile(image, LinkOption.NOFOLLOW_LINKS)) {
                throw new BundleException("hdiutil create failed with exit code " + r.exitCode() + ": "
                        + Logs.causeOrNone(log));
            }
        } finally {
            try {
                Files.move(moved, bundle);
            } catch (IOException e) {
                throw new BundleException("cannot move " + moved + " back to " + bundle + ": " + FileOps.reason(e));
            }
        }
    }
}
