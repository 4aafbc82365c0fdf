// What users get of a bundle with --zip, made in scratch for the proof of its training: the zip
// that ships, unpacked by the system's unzip where there is one, by the tool's own reader otherwise.
package vornalix.bundle.train;

import java.nio.file.Path;
import java.util.List;
import java.util.Optional;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.process.Logs;
import vornalix.bundle.process.Processes;
import vornalix.bundle.zip.BundleUnzip;

final class HandedOutCopy {
    /** A bound for unzip, which writes no more than the bundle holds. */
    private static final int UNZIP_SECONDS = 600;

    private HandedOutCopy() {}

    /**
     * The bundle {@code name} of {@code zip} unpacked in the directory {@code dir}; {@code log}
     * takes unzip's output. The zip is left as it is.
     */
    static Path of(Path zip, String name, Path dir, Path log) {
        FileOps.makeDirs(dir);
        Optional<Path> unzip = Processes.onPath("unzip", System.getenv("PATH"));
        if (unzip.isPresent()) {
            Processes.Result r = Processes.run(List.of(unzip.get().toString(), "-q", zip.toString(), "-d",
                    dir.toString()), dir, log, null, UNZIP_SECONDS);
            if (r.timedOut() || r.exitCode() != 0) {
                String cause = Logs.cause(log);
                throw new BundleException("unzip could not unpack the bundle's zip for the proof of its training"
                        + (r.timedOut() ? " within " + UNZIP_SECONDS + " seconds" : " (exit status " + r.exitCode() + ")")
                        + (cause.isEmpty() ? "" : ": " + cause));
            }
        } else {
            BundleUnzip.unpack(zip, dir);
        }
        return dir.resolve(name);
    }
}
