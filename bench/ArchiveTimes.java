// The time the bundle tool takes to write a bundle's zip and its disk image, and their sizes:
// run by bundles.py against the tool's jar, in the tool's package to reach its writers.
package vornalix.bundle.bench;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import vornalix.bundle.dmg.DiskImage;
import vornalix.bundle.zip.BundleZip;

public final class ArchiveTimes {
    private ArchiveTimes() {}

    /** {@code BUNDLE DIR ROUNDS}: one line, "zip BYTES MS dmg BYTES MS", median milliseconds. */
    public static void main(String[] args) throws Exception {
        Path bundle = Path.of(args[0]);
        Path dir = Path.of(args[1]);
        int rounds = Integer.parseInt(args[2]);
        String name = bundle.getFileName().toString().replaceFirst("\\.app$", "");
        Path zip = dir.resolve(name + ".zip");
        Path dmg = dir.resolve(name + ".dmg");
        double[] zipMs = new double[rounds];
        double[] dmgMs = new double[rounds];
        // Each round writes both, in turns, so that the machine's load falls on both alike.
        for (int i = 0; i < rounds; i++) {
            long t0 = System.nanoTime();
            BundleZip.write(bundle, zip);
            long t1 = System.nanoTime();
            DiskImage.write(bundle, dmg, name);
            long t2 = System.nanoTime();
            zipMs[i] = (t1 - t0) / 1e6;
            dmgMs[i] = (t2 - t1) / 1e6;
        }
        System.out.printf("zip %d %.0f dmg %d %.0f%n", Files.size(zip), median(zipMs), Files.size(dmg),
                median(dmgMs));
    }

    private static double median(double[] values) {
        double[] v = values.clone();
        Arrays.sort(v);
        return v[v.length / 2];
    }
}
