// Unit checks of the bundle zip: the raw records as macOS's archiver writes them, unzip
// restoring the same tree, the same bytes from the same bundle, and the refusals.
package vornalix.bundle;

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
import java.util.stream.Stream;

final class BundleZipTest {
    public static void main(String[] args) throws Exception {
        try (TempDir tmp = new TempDir()) {
            Path dir = tmp.path;
            records(dir);
            sameBytes(dir);
            unzipped(dir);
            refused(dir);
        }
        Check.done();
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
                   int extra, int mode, int localExtra) {}

    static List<Central> central(byte[] zip) {
        ByteBuffer in = ByteBuffer.wrap(zip).order(ByteOrder.LITTLE_ENDIAN);
        int end = zip.length - 22;
        Check.eq(0x06054b50, in.getInt(end), "end record at the very end (no comment)");
        int count = in.getShort(end + 10) & 0xffff;
        int pos = in.getInt(end + 16);
        List<Central> entries = new ArrayList<>();
        for (int i = 0; i < count; i++) {
            Check.eq(0x02014b50, in.getInt(pos), "central record " + i);
            int nameLength = in.getShort(pos + 28) & 0xffff;
            int extra = in.getShort(pos + 30) & 0xffff;
            int comment = in.getShort(pos + 32) & 0xffff;
            int local = in.getInt(pos + 42);
            Check.eq(0x04034b50, in.getInt(local), "local header " + i);
            entries.add(new Central(new String(zip, pos + 46, nameLength, StandardCharsets.UTF_8),
                    in.getShort(pos + 4) & 0xffff, in.getShort(pos + 8) & 0xffff,
                    in.getShort(pos + 10) & 0xffff, in.getShort(pos + 12) & 0xffff,
                    in.getShort(pos + 14) & 0xffff, extra + comment, in.getInt(pos + 38) >>> 16,
                    in.getShort(local + 28) & 0xffff));
            pos += 46 + nameLength + extra + comment;
        }
        return entries;
    }

    private static void records(Path dir) throws Exception {
        Path work = Files.createDirectory(dir.resolve("records"));
        Path zip = work.resolve("App.zip");
        BundleZip.write(bundle(work, false), zip);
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
            Check.eq(3, e.madeBy() >> 8, e.name() + " made by Unix");
            Check.eq(0, e.time(), e.name() + " time 00:00");
            Check.eq(0x21, e.date(), e.name() + " date 1980-01-01");
            Check.eq(0, e.extra() + e.localExtra(), e.name() + " no extra fields");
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
        Path first = bundle(one, false);
        BundleZip.write(first, one.resolve("a.zip"));
        // Made in the other order, at another time, with other modification times.
        Path second = bundle(two, true);
        Files.setLastModifiedTime(second.resolve("Contents/Info.plist"), FileTime.fromMillis(86_400_000L));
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
        if (Processes.onPath("unzip", System.getenv("PATH")).isEmpty()) {
            System.out.println("skipped: no unzip on PATH");
            return;
        }
        Path work = Files.createDirectories(dir.resolve("unzip"));
        Path app = bundle(work, false);
        BundleZip.write(app, work.resolve("App.zip"));
        Path out = Files.createDirectories(work.resolve("out"));
        Process p = new ProcessBuilder("unzip", "-q", work.resolve("App.zip").toString(), "-d", out.toString())
                            .redirectErrorStream(true).start();
        String said = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        Check.eq(0, p.waitFor(), "unzip succeeds: " + said);
        Check.eq(tree(app), tree(out.resolve("App.app")), "unzip restores the same tree");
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
                    tree.put(key, "dir " + Integer.toOctalString(mode(p)));
                } else {
                    tree.put(key, "file " + Integer.toOctalString(mode(p)) + " " + Files.readString(p));
                }
            }
        }
        return tree;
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
