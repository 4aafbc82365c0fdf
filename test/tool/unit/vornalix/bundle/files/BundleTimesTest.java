// Unit checks of the bundle's one time: the newest of the application's files, in whole even
// seconds within the zip's range, given to every file, link and directory without following links.
package vornalix.bundle.files;

import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.time.Instant;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.TempDir;

final class BundleTimesTest {
    public static void main(String[] args) throws Exception {
        try (TempDir tmp = new TempDir()) {
            Check.run("time", () -> time(tmp.path));
            Check.run("stamp", () -> stamp(tmp.path));
        }
        Check.done();
    }

    private static void time(Path dir) throws Exception {
        record Case(String name, long[] fileSeconds, long now, long expected, String said) {}
        long early = BundleTimes.EARLIEST.getEpochSecond();
        long now = 1_800_000_001L;
        List<Case> cases = List.of(
                new Case("the newest file, to the even second below", new long[] {1_600_000_000L, 1_700_000_003L},
                        now, 1_700_000_002L, null),
                new Case("files from before 1980", new long[] {0L, 86_400L}, now, early, null),
                new Case("no file", new long[] {}, now, early, null),
                new Case("beyond the UTC field's 2038", new long[] {5_000_000_000L}, 6_000_000_000L,
                        Integer.MAX_VALUE - 1, null),
                // The newest of those after the run's start is named; the bundle is dated at that start.
                new Case("files dated after the run began", new long[] {1_700_000_000L, 1_900_000_000L, 4_000_000_000L},
                        now, 1_800_000_000L, "Contents/app/sub/f2 is dated 2096-10-02T07:06:40Z, after this run "
                                + "began: the bundle's files are dated 2027-01-15T08:00:00Z instead"));
        int n = 0;
        for (Case c : cases) {
            Path app = Files.createDirectories(dir.resolve("time" + n++ + "/app/sub"));
            for (int i = 0; i < c.fileSeconds().length; i++) {
                Path f = Files.writeString(app.resolve("f" + i), "x");
                Files.setLastModifiedTime(f, FileTime.from(c.fileSeconds()[i], TimeUnit.SECONDS));
            }
            // Directories and links do not count: their times are the copy's, not the packager's.
            Files.setLastModifiedTime(app, FileTime.from(1_900_000_000L, TimeUnit.SECONDS));
            Files.createSymbolicLink(app.resolve("link"), Path.of("/"));
            List<String> said = new ArrayList<>();
            Check.eq(FileTime.from(c.expected(), TimeUnit.SECONDS),
                    BundleTimes.of(app.getParent(), Instant.ofEpochSecond(c.now()), said::add), c.name());
            Check.eq(c.said() == null ? List.of() : List.of(c.said()), said, c.name() + ": the line");
        }
    }

    private static void stamp(Path dir) throws Exception {
        Path bundle = Files.createDirectories(dir.resolve("stamp/App.app/Contents/app"));
        Path outside = Files.writeString(dir.resolve("outside"), "not the bundle's");
        FileTime before = Files.getLastModifiedTime(outside);
        Files.writeString(bundle.resolve("App.jar"), "jar");
        Files.createSymbolicLink(bundle.resolve("out"), outside);
        Files.createSymbolicLink(bundle.resolve("dangling"), Path.of("nowhere"));
        FileTime time = FileTime.from(1_234_567_890L, TimeUnit.SECONDS);
        Path app = bundle.getParent().getParent();
        BundleTimes.stamp(app, time);
        try (Stream<Path> all = Files.walk(app)) {
            for (Path p : all.toList()) {
                Check.eq(time, Files.getLastModifiedTime(p, LinkOption.NOFOLLOW_LINKS), p + " has the time");
            }
        }
        Check.eq(before, Files.getLastModifiedTime(outside), "what a link points to keeps its time");
    }
}
