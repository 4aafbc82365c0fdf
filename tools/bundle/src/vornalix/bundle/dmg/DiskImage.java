// The disk image a Mac user downloads: the signed bundle beside a link to /Applications, made by
// hdiutil where the system has it and by the tool's own writer everywhere else.
package vornalix.bundle.dmg;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import java.util.stream.Stream;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Checks;
import vornalix.bundle.base.Output;
import vornalix.bundle.base.UsageException;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.options.Options;
import vornalix.bundle.place.Placement;
import vornalix.bundle.place.Workspace;
import vornalix.bundle.process.Logs;
import vornalix.bundle.process.Processes;
import vornalix.bundle.sign.Notary;
import vornalix.bundle.sign.Signing;

/**
 * The checked --dmg request: the image's place, its volume name and hdiutil, null where the
 * system has none. The image is made in the workspace, signed where the bundle is, and put in
 * place with the bundle's zip.
 */
public record DiskImage(Path file, String volume, Path hdiutil) {
    public static final String OPTION = "--dmg";
    public static final String VOLUME_OPTION = "--dmg-volume";
    static final String LINK = "Applications";
    static final String LINK_TARGET = "/Applications";
    /** Compressing a large bundle takes minutes on a slow disk; a bound still ends one that hangs. */
    private static final long SECONDS = 3600;

    /** The request of --dmg and --dmg-volume, or null; {@code name} is the application's. */
    public static DiskImage from(Options.Parsed p, String name, Path zip, Map<String, String> env) {
        if (!p.has(OPTION)) {
            return null;
        }
        String given = p.value(OPTION).get();
        Path file = Placement.fileTarget(OPTION, given, p.has("--force"));
        if (file.equals(zip)) {
            throw new UsageException(OPTION + " " + given + ": the file of --zip too");
        }
        String volume = p.value(VOLUME_OPTION).orElse(name);
        if (volume.isEmpty() || volume.contains("/") || volume.contains(":")) {
            throw new BundleException(VOLUME_OPTION + " " + Checks.printable(volume)
                    + ": a volume name is not empty and holds no '/' or ':'");
        }
        String bad = Checks.badCharacter(volume);
        if (bad != null) {
            throw new BundleException(VOLUME_OPTION + " " + Checks.printable(volume) + ": must not contain " + bad);
        }
        return new DiskImage(file, volume, Processes.onPath("hdiutil", env.get("PATH")).orElse(null));
    }

    /**
     * Refuses, before anything is made, a file the image cannot hold for a Mac: in {@code inputs},
     * each tree to be shipped by how the packager gave it ("--jar app.jar").
     */
    public void checkSizes(Map<String, Path> inputs) {
        inputs.forEach((given, root) -> {
            try (Stream<Path> walk = Files.walk(root)) {
                for (Path f : (Iterable<Path>) walk::iterator) {
                    if (Files.isRegularFile(f, LinkOption.NOFOLLOW_LINKS)) {
                        String why = ImageTree.tooLarge(size(f));
                        if (why != null) {
                            throw new BundleException(OPTION + " " + file + ": " + (f.equals(root) ? "" : f + " of ")
                                    + given + " is " + why);
                        }
                    }
                }
            } catch (IOException | UncheckedIOException e) {
                throw new BundleException(given + ": " + FileOps.reason(
                        e instanceof UncheckedIOException u ? u.getCause() : (IOException) e));
            }
        });
    }

    private static long size(Path file) {
        try {
            return Files.size(file);
        } catch (IOException e) {
            throw new BundleException("cannot read the size of " + file + ": " + FileOps.reason(e));
        }
    }

    /**
     * Makes the image of the signed {@code bundle} beside its place and signs it as the bundle
     * is; with {@code notary}, submits it and staples the ticket to it and to the bundle.
     * Returns where it was made.
     */
    public Path stage(Workspace ws, String identity, Notary notary, Output output) {
        // hdiutil adds .dmg to a name without it.
        String name = file.getFileName().toString();
        Path staged = ws.stageBeside(file).resolveSibling(name.endsWith(".dmg") ? name : name + ".dmg");
        FileOps.makeDirs(staged.getParent());
        if (hdiutil != null) {
            withHdiutil(ws, staged);
        } else {
            String id = IsoImage.volumeId(volume);
            if (!id.equals(volume)) {
                output.say("the disk image made here names its volume " + id + ", not " + volume
                        + ": an image made off a Mac has a volume name of at most 32 ASCII characters");
            }
            write(ws.bundle, staged, volume);
        }
        Signing.signImage(staged, identity, ws.scratch);
        if (notary != null) {
            notary.notarize(staged, List.of(staged, ws.bundle), output);
        }
        return staged;
    }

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

    /** hdiutil's image of a folder holding the bundle and the link; the bundle returns after. */
    private void withHdiutil(Workspace ws, Path staged) {
        Path folder = ws.spare("dmg-folder");
        FileOps.makeDirs(folder);
        Path moved = folder.resolve(ws.bundle.getFileName().toString());
        Path log = ws.scratch.resolve("hdiutil.log");
        try {
            Files.createSymbolicLink(folder.resolve(LINK), Path.of(LINK_TARGET));
            Files.move(ws.bundle, moved);
        } catch (IOException e) {
            throw new BundleException("cannot prepare the disk image's folder " + folder + ": " + FileOps.reason(e));
        }
        try {
            Processes.Result r = Processes.run(List.of(hdiutil.toString(), "create", "-srcfolder", folder.toString(),
                    "-volname", volume, "-fs", "HFS+", "-format", "UDZO", staged.toString()), null, log, null, SECONDS);
            if (r.timedOut()) {
                throw new BundleException("hdiutil create took longer than " + SECONDS / 60 + " minutes");
            }
            if (r.exitCode() != 0 || !Files.isRegularFile(staged, LinkOption.NOFOLLOW_LINKS)) {
                throw new BundleException("hdiutil create failed with exit code " + r.exitCode() + ": "
                        + Logs.cause(log));
            }
        } finally {
            try {
                Files.move(moved, ws.bundle);
            } catch (IOException e) {
                throw new BundleException("cannot move " + moved + " back to " + ws.bundle + ": " + FileOps.reason(e));
            }
        }
    }
}
