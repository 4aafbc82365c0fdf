// The zip and the disk image of the signed bundle, each made beside its place and notarized when
// asked, so that they are put in place with the bundle by a rename.
package vornalix.bundle.make;

import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.util.List;
import vornalix.bundle.base.Output;
import vornalix.bundle.dmg.DiskImage;
import vornalix.bundle.dmg.IsoImage;
import vornalix.bundle.files.BundleTimes;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.place.Workspace;
import vornalix.bundle.request.DiskImageRequest;
import vornalix.bundle.request.Shipping;
import vornalix.bundle.sign.Notary;
import vornalix.bundle.sign.Signing;
import vornalix.bundle.zip.BundleZip;

final class Archives {
    private Archives() {}

    /**
     * The disk image of the signed bundle, notarized when asked (the image is what is
     * submitted, and the ticket is stapled to it and to the bundle): made beside its place, so
     * that it is put in place with the bundle by a rename. Empty when not asked for.
     */
    static List<Workspace.Staged> stageDmg(Shipping shipping, Workspace ws, String identity, Output output) {
        DiskImageRequest dmg = shipping.dmg();
        if (dmg == null) {
            return List.of();
        }
        long started = System.nanoTime();
        Path staged = image(dmg, ws, identity, shipping.notary(), output);
        return List.of(new Workspace.Staged(staged, dmg.file(),
                "disk image: " + dmg.file() + " (" + Output.seconds(System.nanoTime() - started) + ")"));
    }

    /** The zip of --zip written from the bundle as it stands, beside its place, in {@code nanos}. */
    record Zipped(Path staged, long nanos) {}

    /**
     * The zip of --zip written now, for the proof of the training to unpack and {@link #stageZip}
     * to place, provided the bundle stays as it is in between; null without --zip.
     */
    static Zipped writeZip(Shipping shipping, Workspace ws) {
        Path zip = shipping.zip();
        if (zip == null) {
            return null;
        }
        long started = System.nanoTime();
        Path staged = ws.stageBeside(zip);
        BundleZip.write(ws.bundle, staged);
        return new Zipped(staged, System.nanoTime() - started);
    }

    /**
     * The zip of the signed bundle, notarized and made again with the stapled ticket when asked
     * (unless the disk image was notarized: the bundle has its ticket then): made beside its
     * place (in the workspace without --zip), so that it is put in place with the bundle by a
     * rename. Empty when no zip is to be placed. The stapled ticket gets the bundle's
     * {@code time} and modes too. {@code made} is the zip {@link #writeZip} wrote of the bundle as
     * it still is, or null.
     */
    static List<Workspace.Staged> stageZip(Shipping shipping, Workspace ws, String name, FileTime time, Zipped made,
            Output output) {
        long started = System.nanoTime() - (made != null ? made.nanos() : 0);
        Path zip = shipping.zip();
        Notary notary = shipping.notary();
        boolean notarize = notary != null && shipping.dmg() == null;
        if (zip == null && !notarize) {
            return List.of();
        }
        Path staged = made != null ? made.staged() : zip != null ? ws.stageBeside(zip) : ws.spare("zip").resolve(name + ".zip");
        FileOps.makeDirs(staged.getParent());
        if (made == null) {
            BundleZip.write(ws.bundle, staged);
        }
        if (notarize) {
            notary.notarize(staged, ws.bundle, output);
            BundleTimes.stamp(ws.bundle, time);
            FileOps.settleModes(ws.bundle);
            BundleZip.write(ws.bundle, staged);
        }
        return zip != null
                ? List.of(new Workspace.Staged(staged, zip, "zip: " + zip + " (" + Output.seconds(System.nanoTime() - started) + ")"))
                : List.of();
    }

    /**
     * Makes the image of the signed bundle beside its place and signs it as the bundle is; with
     * {@code notary}, submits it and staples the ticket to it and to the bundle. Returns where it
     * was made.
     */
    private static Path image(DiskImageRequest dmg, Workspace ws, String identity, Notary notary, Output output) {
        // hdiutil adds .dmg to a name without it.
        String name = dmg.file().getFileName().toString();
        Path staged = ws.stageBeside(dmg.file()).resolveSibling(name.endsWith(".dmg") ? name : name + ".dmg");
        FileOps.makeDirs(staged.getParent());
        if (dmg.hdiutil() != null) {
            DiskImage.withHdiutil(dmg.hdiutil(), ws.bundle, ws.spare("dmg-folder"), ws.scratch.resolve("hdiutil.log"),
                    staged, dmg.volume());
        } else {
            String id = IsoImage.volumeId(dmg.volume());
            if (!id.equals(dmg.volume())) {
                output.say("the disk image made here names its volume " + id + ", not " + dmg.volume()
                        + ": an image made off a Mac has a volume name of at most 32 ASCII characters");
            }
            DiskImage.write(ws.bundle, staged, dmg.volume());
        }
        Signing.signImage(staged, identity, ws.scratch);
        if (notary != null) {
            notary.notarize(staged, List.of(staged, ws.bundle), output);
        }
        return staged;
    }
}
