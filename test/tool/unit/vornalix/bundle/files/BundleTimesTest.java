// Unit checks of the bundle's one time: the newest of the application's files, in whole even
// seconds within the zip's range, given to every file, link and directory without following links.
package vornalix.bundle.files;

import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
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
        record Case(String name, long[] fileSeconds, long expected) {}
        long early = BundleTimes.EARLIEST.getEpochSecond();
        List<Case> cases = List.of(
                new Case("the newest file, to the even second below", new long[] {1_600_000_000L, 1_700_000_003L},
                        1_700_000_002L),
                new Case("files from before 1980", new long[] {0L, 86_400L}, early),
                new Case("no file", new long[] {}, early),
                new Case("beyond the UTC field's 2038", new long[] {5_000_000_000L}, Integer.MAX_VALUE - 1));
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
            Check.eq(FileTime.from(c.expected(), TimeUnit.SECONDS), BundleTimes.of(app.getParent()), c.name());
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
