// The one modification time every file of a bundle carries, so that what an unzipper restores
// is what the runtime recorded when it made the application's archive.
package vornalix.bundle.files;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributeView;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.FileTime;
import java.time.Instant;
import java.util.concurrent.TimeUnit;
import java.util.function.Consumer;
import vornalix.bundle.base.BundleException;

/**
 * The bundle's time is the newest modification time of the application's own files (its jars and
 * content, copied with their times), so that the same input gives the same bundle and a new
 * version a newer one, which macOS takes as the sign to read the bundle again. It is whole and
 * even seconds, which both MS-DOS time and the zip's UTC field hold exactly, and within the years
 * both can hold.
 */
public final class BundleTimes {
    /** The earliest time: MS-DOS time's first year, a day in, so that no zone reads it as 1979. */
    static final Instant EARLIEST = Instant.parse("1980-01-02T00:00:00Z");
    /** The latest: the zip's 32-bit UTC field. */
    static final Instant LATEST = Instant.ofEpochSecond(Integer.MAX_VALUE - 1);

    private BundleTimes() {}

    /**
     * The time for a bundle whose application files are in {@code appDir}, its Contents/app. A file dated after
     * {@code now} (a clock set wrong where it was made, an archive's odd times) would date every
     * file of the bundle so, and a later build would look older than this one: {@code now}
     * serves instead, and {@code say} gets a line naming the newest such file.
     */
    public static FileTime of(Path appDir, Instant now, Consumer<String> say) {
        long limit = now.getEpochSecond();
        long[] newest = {EARLIEST.getEpochSecond()};
        long[] future = {Long.MIN_VALUE};
        Path[] futureFile = {null};
        try {
            Tree.walk(appDir, new Tree.Visitor() {
                @Override
                public void entry(Path file, BasicFileAttributes a) {
                    if (a.isRegularFile()) {
                        long t = a.lastModifiedTime().to(TimeUnit.SECONDS);
                        if (t > limit) {
                            if (t > future[0]) {
                                future[0] = t;
                                futureFile[0] = file;
                            }
                            t = limit;
                        }
                        newest[0] = Math.max(newest[0], t);
                    }
                }
            });
        } catch (IOException e) {
            throw new BundleException("cannot read the times of " + appDir + ": " + FileOps.reason(e));
        }
        long seconds = Math.min(newest[0], LATEST.getEpochSecond());
        FileTime time = FileTime.from(seconds - Math.floorMod(seconds, 2), TimeUnit.SECONDS);
        if (futureFile[0] != null) {
            say.accept("Contents/app/" + appDir.relativize(futureFile[0]) + " is dated " + Instant.ofEpochSecond(future[0])
                    + ", after this run began: the bundle's files are dated " + time.toInstant() + " instead");
        }
        return time;
    }

    /** Gives every file, link and directory of {@code bundle} the time {@code time}. */
    public static void stamp(Path bundle, FileTime time) {
        try {
            Tree.walk(bundle, new Tree.Visitor() {
                @Override
                public void entry(Path file, BasicFileAttributes a) throws IOException {
                    set(file, time);
                }

                @Override
                public void leave(Path dir, IOException e) throws IOException {
                    if (e != null) {
                        throw e;
                    }
                    // After its entries, whose changes would change its time.
                    set(dir, time);
                }
            });
        } catch (IOException e) {
            throw new BundleException("cannot set the times of " + bundle + ": " + FileOps.reason(e));
        }
    }

    private static void set(Path p, FileTime time) throws IOException {
        Files.getFileAttributeView(p, BasicFileAttributeView.class, LinkOption.NOFOLLOW_LINKS)
                .setTimes(time, null, null);
    }
}
