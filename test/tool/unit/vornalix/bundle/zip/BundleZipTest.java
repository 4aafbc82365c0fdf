// Unit checks of the bundle zip: the raw records as macOS's archiver writes them, unzip
// restoring the same tree and times in another time zone, the same bytes from the same bundle,
// ZIP64 past 65,535 entries, and the refusals.
package vornalix.bundle.zip;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.TreeMap;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.BundleTimes;
import vornalix.bundle.process.Processes;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.TempDir;

final class BundleZipTest {
    public static void main(String[] args) throws Exception {
        try (TempDir tmp = new TempDir()) {
            Path dir = tmp.path;
            records(dir);
            sameBytes(dir);
            unzipped(dir);
            zip64(dir);
            chunks(dir);
            refused(dir);
        }
        Check.done();
    }

    /**
     * A file of several chunks deflates as one stream that another reader inflates to its bytes,
     * about as small as one deflater makes it; a file that does not deflate is stored.
     */
    static void chunks(Path dir) throws IOException {
        Path app = dir.resolve("Chunks/App.app");
        StringBuilder text = new StringBuilder();
        java.util.Random random = new java.util.Random(7);
        while (text.length() < 3 * ChunkedDeflate.CHUNK + 12345) {
            text.append("line ").append(random.nextInt(5000)).append(" of the bundle's text\n");
        }
        byte[] noise = new byte[200 << 10];
        random.nextBytes(noise);
        file(app.resolve("Contents/text"), text.toString(), "rw-r--r--");
        Files.write(app.resolve("Contents/noise"), noise);
        Path zip = dir.resolve("Chunks/App.zip");
        BundleZip.write(app, zip);
        java.util.zip.Deflater one = new java.util.zip.Deflater(java.util.zip.Deflater.DEFAULT_COMPRESSION, true);
        byte[] input = text.toString().getBytes(StandardCharsets.UTF_8);
        one.setInput(input);
        one.finish();
        long alone = 0;
        byte[] buffer = new byte[1 << 16];
        while (!one.finished()) {
            alone += one.deflate(buffer);
        }
        one.end();
        try (java.util.zip.ZipFile z = new java.util.zip.ZipFile(zip.toFile())) {
            java.util.zip.ZipEntry t = z.getEntry("App.app/Contents/text");
            Check.eq(java.util.zip.ZipEntry.DEFLATED, t.getMethod(), "the text deflated");
            Check.isTrue(Arrays.equals(input, z.getInputStream(t).readAllBytes()), "the text inflated again");
            Check.isTrue(t.getCompressedSize() < alone * 1.01, t.getCompressedSize() + " bytes, one deflater's " + alone);
            java.util.zip.ZipEntry n = z.getEntry("App.app/Contents/noise");
            Check.eq(java.util.zip.ZipEntry.STORED, n.getMethod(), "the noise stored");
            Check.isTrue(Arrays.equals(noise, z.getInputStream(n).readAllBytes()), "the noise as it was");
        }
    }

    /** A small bundle: executable, plain and private files, an empty file and folder, links. */
    static Path bundle(Path dir, boolean reversed) throws IOException {
        Path app = dir.resolve("App.app");
        List<Runnable> steps = new ArrayList<>(List.of(
                () -> file(app.resolve("Contents/MacOS/App"), "#!/bin/sh\necho hi\n", "rwxr-xr-x"),
                () -> file(app.resolve("Contents/Info.plist"), "<plist/>\n".repeat(200), "rw-r--r--"),
                () -> file(app.resolve("Contents/app/private.key"), "secret", "rw-------"),
                () -> file(app.resolve("Contents/app/empty"), "", "rw-r--r--"),
                () -> file(app.resolve("Contents/Resources/R\u00e9sum\u00e9.txt"), "caf\u00e9", "rw-r--r--"),
                () -> file(app.resolve("Contents/runtime/Contents/Home/lib/libjli.so"), "elf", "rwxr-xr-x"),
                () -> link(app.resolve("Contents/runtime/Contents/Home/lib/libjli.dylib"), "libjli.so"),
                () -> link(app.resolve("Contents/runtime/Contents/Home/legal"), "lib"),
                () -> link(app.resolve("Contents/app/dangling"), "/nowhere/at/all"),
                () -> mkdirs(app.resolve("Contents/Empty"))));
        if (reversed) {
            java.util.Collections.reverse(steps);
        }
        steps.forEach(Runnable::run);
        return app;
    }

    static void file(Path file, String text, String mode) {
        try {
            Files.createDirectories(file.getParent());
            Files.writeString(file, text);
            Files.setPosixFilePermissions(file, PosixFilePermissions.fromString(mode));
        } catch (IOException e) {
            throw new java.io.UncheckedIOException(e);
        }
    }

    static void link(Path link, String target) {
        try {
            Files.createDirectories(link.getParent());
            Files.createSymbolicLink(link, Path.of(target));
        } catch (IOException e) {
            throw new java.io.UncheckedIOException(e);
        }
    }

    static void mkdirs(Path d) {
        try {
            Files.createDirectories(d);
        } catch (IOException e) {
            throw new java.io.UncheckedIOException(e);
        }
    }

    /** A central directory record as read back. */
    record Central(String name, int madeBy, int flags, int method, int time, int date,
                   byte[] extra, int mode, byte[] localExtra) {}

    static List<Central> central(byte[] zip) {
        ByteBuffer in = ByteBuffer.wrap(zip).order(ByteOrder.LITTLE_ENDIAN);
        int end = zip.length - 22;
        Check.eq(0x06054b50, in.getInt(end), "end record at the very end (no comment)");
        int count = in.getShort(end + 10) & 0xffff;
        long pos = in.getInt(end + 16) & 0xffffffffL;
        if (count == 0xffff) {
            // The ZIP64 end record, found by its locator just before the classic one.
            Check.eq(0x07064b50, in.getInt(end - 20), "ZIP64 locator before the end record");
            int end64 = (int) in.getLong(end - 12);
            Check.eq(0x06064b50, in.getInt(end64), "ZIP64 end record");
            count = (int) in.getLong(end64 + 32);
            pos = in.getLong(end64 + 48);
        }
        List<Central> entries = new ArrayList<>();
        for (int i = 0; i < count; i++) {
            int at = (int) pos;
            Check.eq(0x02014b50, in.getInt(at), "central record " + i);
            int nameLength = in.getShort(at + 28) & 0xffff;
            int extra = in.getShort(at + 30) & 0xffff;
            int comment = in.getShort(at + 32) & 0xffff;
            int local = in.getInt(at + 42);
            Check.eq(0x04034b50, in.getInt(local), "local header " + i);
            int localName = in.getShort(local + 26) & 0xffff;
            int localExtra = in.getShort(local + 28) & 0xffff;
            entries.add(new Central(new String(zip, at + 46, nameLength, StandardCharsets.UTF_8),
                    in.getShort(at + 4) & 0xffff, in.getShort(at + 8) & 0xffff,
                    in.getShort(at + 10) & 0xffff, in.getShort(at + 12) & 0xffff,
                    in.getShort(at + 14) & 0xffff,
                    Arrays.copyOfRange(zip, at + 46 + nameLength, at + 46 + nameLength + extra + comment),
                    in.getInt(at + 38) >>> 16,
                    Arrays.copyOfRange(zip, local + 30 + localName, local + 30 + localName + localExtra)));
            pos += 46 + nameLength + extra + comment;
        }
        return entries;
    }

    private static void records(Path dir) throws Exception {
        Path work = Files.createDirectory(dir.resolve("records"));
        Path zip = work.resolve("App.zip");
        Path app = bundle(work, false);
        // 2021-03-04 05:06:08 UTC, and one file an odd second later, which MS-DOS time cannot hold.
        long seconds = 1614834368L;
        BundleTimes.stamp(app, FileTime.from(seconds, TimeUnit.SECONDS));
        Files.setLastModifiedTime(app.resolve("Contents/app/empty"), FileTime.from(seconds + 1, TimeUnit.SECONDS));
        BundleZip.write(app, zip);
        List<Central> entries = central(Files.readAllBytes(zip));
        record Want(String name, int mode, int method) {}
        List<Want> want = List.of(
                new Want("App.app/", 0040755, 0),
                new Want("App.app/Contents/", 0040755, 0),
                new Want("App.app/Contents/Empty/", 0040755, 0),
                new Want("App.app/Contents/Info.plist", 0100644, 8),
                new Want("App.app/Contents/MacOS/", 0040755, 0),
                new Want("App.app/Contents/MacOS/App", 0100755, 8),
                new Want("App.app/Contents/Resources/", 0040755, 0),
                new Want("App.app/Contents/Resources/R\u00e9sum\u00e9.txt", 0100644, 8),
                new Want("App.app/Contents/app/", 0040755, 0),
                new Want("App.app/Contents/app/dangling", 0120755, 0),
                new Want("App.app/Contents/app/empty", 0100644, 0),
                new Want("App.app/Contents/app/private.key", 0100600, 8),
                new Want("App.app/Contents/runtime/", 0040755, 0),
                new Want("App.app/Contents/runtime/Contents/", 0040755, 0),
                new Want("App.app/Contents/runtime/Contents/Home/", 0040755, 0),
                new Want("App.app/Contents/runtime/Contents/Home/legal", 0120755, 0),
                new Want("App.app/Contents/runtime/Contents/Home/lib/", 0040755, 0),
                new Want("App.app/Contents/runtime/Contents/Home/lib/libjli.dylib", 0120755, 0),
                new Want("App.app/Contents/runtime/Contents/Home/lib/libjli.so", 0100755, 8));
        // Directory modes follow the umask; the check takes what the directories have.
        int dirMode = 0040000 | mode(work.resolve("App.app"));
        List<Want> expected = want.stream().map(w -> (w.mode() & 0170000) == 0040000
                ? new Want(w.name(), dirMode, w.method()) : w).toList();
        Check.eq(expected, entries.stream().map(e -> new Want(e.name(), e.mode(), e.method())).toList(),
                "entries: names in order, modes, methods");
        for (Central e : entries) {
            long time = e.name().endsWith("/empty") ? seconds + 1 : seconds;
            Check.eq(3, e.madeBy() >> 8, e.name() + " made by Unix");
            Check.eq(5 << 11 | 6 << 5 | 4, e.time(), e.name() + " MS-DOS time 05:06:08 (UTC)");
            Check.eq(41 << 9 | 3 << 5 | 4, e.date(), e.name() + " MS-DOS date 2021-03-04");
            ByteBuffer ut = ByteBuffer.allocate(9).order(ByteOrder.LITTLE_ENDIAN);
            ut.putShort((short) 0x5455).putShort((short) 5).put((byte) 1).putInt((int) time);
            Check.eq(ut.array(), e.extra(), e.name() + " the UTC time, alone, in the central record");
            Check.eq(ut.array(), e.localExtra(), e.name() + " and in the local header");
            Check.eq(e.name().chars().allMatch(c -> c < 0x80) ? 0 : 0x800, e.flags(),
                    e.name() + " flags");
        }
    }

    private static int mode(Path p) throws IOException {
        int mode = 0;
        for (var perm : Files.getPosixFilePermissions(p)) {
            mode |= 0400 >> perm.ordinal();
        }
        return mode;
    }

    private static void sameBytes(Path dir) throws Exception {
        Path one = Files.createDirectories(dir.resolve("one"));
        Path two = Files.createDirectories(dir.resolve("two"));
        FileTime time = FileTime.fromMillis(1_600_000_000_000L);
        Path first = bundle(one, false);
        BundleTimes.stamp(first, time);
        BundleZip.write(first, one.resolve("a.zip"));
        // Made in the other order, at another time, and given the same time.
        Path second = bundle(two, true);
        BundleTimes.stamp(second, time);
        BundleZip.write(second, two.resolve("b.zip"));
        BundleZip.write(second, two.resolve("b.zip")); // over an earlier zip
        Check.isTrue(Arrays.equals(Files.readAllBytes(one.resolve("a.zip")),
                             Files.readAllBytes(two.resolve("b.zip"))),
                "the same bundle gives the same bytes");
        try (Stream<Path> left = Files.list(two)) {
            Check.eq(List.of("App.app", "b.zip"), left.map(p -> p.getFileName().toString()).sorted().toList(),
                    "nothing left beside the zip");
        }
    }

    private static void unzipped(Path dir) throws Exception {
        Path work = Files.createDirectories(dir.resolve("unzip"));
        Path app = bundle(work, false);
        BundleTimes.stamp(app, BundleTimes.of(app.resolve("Contents/app"), java.time.Instant.now(), line -> {}));
        BundleZip.write(app, work.resolve("App.zip"));
        Path own = Files.createDirectories(work.resolve("own"));
        BundleUnzip.unpack(work.resolve("App.zip"), own);
        Check.eq(tree(app), tree(own.resolve("App.app")), "the tool's own reader restores the same tree and times");
        if (Processes.onPath("unzip", System.getenv("PATH")).isEmpty()) {
            System.out.println("skipped: no unzip on PATH");
            return;
        }
        // Far from UTC both ways: MS-DOS time alone would be read nine or ten hours off.
        for (String zone : List.of("Asia/Tokyo", "Pacific/Honolulu")) {
            Path out = Files.createDirectories(work.resolve("out-" + zone.replace('/', '-')));
            ProcessBuilder b = new ProcessBuilder("unzip", "-q", work.resolve("App.zip").toString(), "-d",
                    out.toString()).redirectErrorStream(true);
            b.environment().put("TZ", zone);
            Process p = b.start();
            String said = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
            Check.eq(0, p.waitFor(), "unzip succeeds: " + said);
            Check.eq(tree(app), tree(out.resolve("App.app")), "unzip in " + zone + " restores the same tree and times");
        }
    }

    /** Each path's kind, mode and content (a link's target). */
    static TreeMap<String, String> tree(Path root) throws IOException {
        TreeMap<String, String> tree = new TreeMap<>();
        try (Stream<Path> all = Files.walk(root)) {
            for (Path p : all.toList()) {
                String key = root.relativize(p).toString();
                if (Files.isSymbolicLink(p)) {
                    tree.put(key, "link " + Files.readSymbolicLink(p));
                } else if (Files.isDirectory(p, LinkOption.NOFOLLOW_LINKS)) {
                    tree.put(key, "dir " + Integer.toOctalString(mode(p)) + " " + Files.getLastModifiedTime(p));
                } else {
                    tree.put(key, "file " + Integer.toOctalString(mode(p)) + " " + Files.getLastModifiedTime(p)
                            + " " + Files.readString(p));
                }
            }
        }
        return tree;
    }

    /** More entries than the classic end record counts: ZIP64 end records, read back by unzip. */
    private static void zip64(Path dir) throws Exception {
        Path app = Files.createDirectories(dir.resolve("many/Many.app/Contents"));
        int files = 66_000;
        for (int d = 0; d < files / 1000; d++) {
            Path sub = Files.createDirectory(app.resolve("d" + d));
            for (int f = 0; f < 1000; f++) {
                Files.createFile(sub.resolve("f" + f));
            }
        }
        Path bundle = app.getParent();
        BundleTimes.stamp(bundle, FileTime.fromMillis(1_600_000_000_000L));
        Path zip = dir.resolve("many/Many.zip");
        BundleZip.write(bundle, zip);
        List<Central> entries = central(Files.readAllBytes(zip));
        int all = files + files / 1000 + 2;
        Check.eq(all, entries.size(), "every entry in the central directory");
        Check.eq("Many.app/Contents/d9/f999", entries.get(all - 1).name(), "the last entry");
        try (java.util.zip.ZipFile z = new java.util.zip.ZipFile(zip.toFile())) {
            Check.eq(all, z.size(), "Java's reader counts them all");
            Check.isTrue(z.getEntry("Many.app/Contents/d9/f999") != null, "and finds the entries past 65,535");
        }
        if (Processes.onPath("unzip", System.getenv("PATH")).isPresent()) {
            Process p = new ProcessBuilder("unzip", "-tq", zip.toString()).redirectErrorStream(true).start();
            String said = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
            Check.eq(0, p.waitFor(), "unzip tests it: " + said);
        }
    }

    private static void refused(Path dir) throws Exception {
        Path work = Files.createDirectories(dir.resolve("refused"));
        Path app = bundle(work, false);
        Path blocker = work.resolve("blocker");
        Files.writeString(blocker, "a file where a folder should be");
        Check.fails(BundleException.class, "cannot write the zip " + blocker.resolve("App.zip"),
                "zip under a file", () -> BundleZip.write(app, blocker.resolve("App.zip")));
        if (Processes.onPath("mkfifo", System.getenv("PATH")).isPresent()) {
            Path fifo = app.resolve("Contents/app/pipe");
            Check.eq(0, new ProcessBuilder("mkfifo", fifo.toString()).start().waitFor(), "mkfifo");
            Check.fails(BundleException.class, "cannot zip " + fifo + ": not a file, directory or link",
                    "a pipe in the bundle", () -> BundleZip.write(app, work.resolve("App.zip")));
            Check.isTrue(!Files.exists(work.resolve("App.zip")), "no zip after a refusal");
        }
    }
}
