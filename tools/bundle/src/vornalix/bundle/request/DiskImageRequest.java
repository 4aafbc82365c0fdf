// The disk image asked for: --dmg and --dmg-volume, checked before anything is made.
package vornalix.bundle.request;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Map;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Checks;
import vornalix.bundle.base.UsageException;
import vornalix.bundle.dmg.ImageTree;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.files.Tree;
import vornalix.bundle.options.Options;
import vornalix.bundle.place.Placement;
import vornalix.bundle.process.Processes;

/**
 * The checked --dmg request: the image's place, its volume name and hdiutil, null where the
 * system has none.
 */
public record DiskImageRequest(Path file, String volume, Path hdiutil) {

    /** The request of --dmg and --dmg-volume, or null; {@code name} is the application's. */
    public static DiskImageRequest from(Options.Parsed p, String name, Path zip, Map<String, String> env) {
        if (!p.has(Options.DMG)) {
            return null;
        }
        String given = p.value(Options.DMG).get();
        Path file = Placement.fileTarget(Options.DMG.name(), given, Options.FORCE.name(), p.has(Options.FORCE));
        if (file.equals(zip)) {
            throw new UsageException(Options.DMG + " " + given + ": the file of " + Options.ZIP + " too");
        }
        String volume = p.value(Options.DMG_VOLUME).orElse(name);
        if (volume.isEmpty() || volume.contains("/") || volume.contains(":")) {
            throw new BundleException(Options.DMG_VOLUME + " " + Checks.printable(volume)
                    + ": a volume name is not empty and holds no '/' or ':'");
        }
        String bad = Checks.badCharacter(volume);
        if (bad != null) {
            throw new BundleException(Options.DMG_VOLUME + " " + Checks.printable(volume) + ": must not contain "
                    + bad);
        }
        return new DiskImageRequest(file, volume, Processes.onPath("hdiutil", env.get("PATH")).orElse(null));
    }

    /**
     * Refuses, before anything is made, a file the tool's own image cannot hold for a Mac (hdiutil's
     * holds any): in {@code inputs}, each tree to be shipped by how the packager gave it ("--jar app.jar").
     */
    public void checkSizes(Map<String, Path> inputs) {
        if (hdiutil != null) {
            return;
        }
        inputs.forEach((given, root) -> {
            try {
                for (Path f : Tree.files(root)) {
                    String why = ImageTree.tooLarge(Files.size(f));
                    if (why != null) {
                        throw new BundleException(Options.DMG + " " + file + ": " + (f.equals(root) ? "" : f + " of ")
                                + given + " is " + why);
                    }
                }
            } catch (IOException e) {
                throw new BundleException(given + ": " + FileOps.reason(e));
            }
        });
    }
}
