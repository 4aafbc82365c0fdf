// AppContent: what it copies into Contents/app and keeps as it was, and every input it refuses.
package vornalix.bundle.request;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.List;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.mac.BundleNames;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.TempDir;

final class AppContentTest {
    private AppContentTest() {}

    // What the tool and the jars take in Contents/app, afresh for each check.
    private static BundleNames taken() {
        BundleNames names = new BundleNames("Contents/app/");
        names.own("App.cfg", "the configuration");
        names.own("app.jar", "a jar");
        names.own("App.aot", "the AOT cache");
        return names;
    }

    public static void main(String[] args) throws Exception {
        try (TempDir tmp = new TempDir()) {
            copies(tmp.resolve("copies"));
            refusals(tmp.resolve("refusals"));
        }
        Check.done();
    }

    // A directory with a script, a link, a read-only subdirectory; a single file; a directory
    // given through a link: each arrives under its own name with links, modes and times kept.
    static void copies(Path tmp) throws Exception {
        Path in = tmp.resolve("in");
        Path help = in.resolve("help");
        Files.createDirectories(help.resolve("pages"));
        Path script = write(help.resolve("run.sh"), "#!/bin/sh\necho run\n", "rwxr-xr-x");
        write(help.resolve("pages/index.html"), "<p>help</p>", "rw-r-----");
        Files.createSymbolicLink(help.resolve("start.html"), Path.of("pages/index.html"));
        Files.createSymbolicLink(help.resolve("jar"), Path.of("../app.jar"));
        Files.setPosixFilePermissions(help.resolve("pages"), PosixFilePermissions.fromString("r-xr-xr-x"));
        Path settings = write(in.resolve("settings.properties"), "a=1\n", "rw-r--r--");
        Files.createDirectories(in.resolve("real-data"));
        write(in.resolve("real-data/table.csv"), "1,2\n", "rw-r--r--");
        Files.createSymbolicLink(tmp.resolve("data"), in.resolve("real-data"));
        Files.setLastModifiedTime(script, FileTime.fromMillis(1_000_000_000_000L));

        Path appDir = Files.createDirectories(tmp.resolve("out/App.app/Contents/app"));
        AppContent content = AppContent.check(
                List.of(help.toString(), settings.toString(), tmp.resolve("data").toString()),
                taken(), tmp.resolve("out"));
        List<Path> copies = content.copyInto(appDir);
        Check.eq(List.of(appDir.resolve("help"), appDir.resolve("settings.properties"),
                        appDir.resolve("data")), copies, "the copies, in order");

        for (String f : List.of("help", "help/run.sh", "help/pages", "help/pages/index.html",
                     "help/start.html", "help/jar", "settings.properties", "data", "data/table.csv")) {
            Path from = f.startsWith("data") ? in.resolve("real-" + f) : in.resolve(f);
            Path to = appDir.resolve(f);
            Check.eq(Files.isSymbolicLink(from), Files.isSymbolicLink(to), f + " is a link as it was");
            if (Files.isSymbolicLink(from)) {
                Check.eq(Files.readSymbolicLink(from), Files.readSymbolicLink(to), f + ": the same target");
                continue;
            }
            Check.eq(Files.getPosixFilePermissions(from), Files.getPosixFilePermissions(to), f + ": mode");
            Check.eq(Files.getLastModifiedTime(from), Files.getLastModifiedTime(to), f + ": time");
            if (Files.isRegularFile(from)) {
                Check.eq(Files.readString(from), Files.readString(to), f + ": content");
            }
        }
        Check.eq("<p>help</p>", Files.readString(appDir.resolve("help/start.html")), "the link leads");
    }

    static void refusals(Path tmp) throws Exception {
        Path in = Files.createDirectories(tmp.resolve("in"));
        Path file = write(in.resolve("notes.txt"), "n", "rw-r--r--");
        Path sameName = write(Files.createDirectories(tmp.resolve("other")).resolve("notes.txt"), "o", "rw-r--r--");
        Path jar = write(in.resolve("app.jar"), "not the jar", "rw-r--r--");
        Path cfg = write(in.resolve("app.CFG"), "x", "rw-r--r--");
        Files.createSymbolicLink(in.resolve("dangling"), Path.of("nothing-here"));
        Path absolute = Files.createDirectories(tmp.resolve("absolute"));
        Files.createSymbolicLink(absolute.resolve("passwd"), Path.of("/etc/passwd"));
        Path climbing = Files.createDirectories(tmp.resolve("climbing/deeper"));
        Files.createSymbolicLink(climbing.resolve("up"), Path.of("../../../../../etc"));
        Path fifo = Files.createDirectories(tmp.resolve("fifo"));
        Process mkfifo = new ProcessBuilder("mkfifo", fifo.resolve("pipe").toString()).start();
        Check.eq(0, mkfifo.waitFor(), "mkfifo");
        Path outParent = Files.createDirectories(tmp.resolve("project/dist"));
        // A link that stays inside, then one that climbs out through it: judged where it leads.
        Path chain = Files.createDirectories(tmp.resolve("chain"));
        Files.createSymbolicLink(chain.resolve("y"), Path.of("../../.."));
        Files.createSymbolicLink(chain.resolve("x"), Path.of("y/../.."));
        Path loop = Files.createDirectories(tmp.resolve("loop"));
        Files.createSymbolicLink(loop.resolve("a"), Path.of("a/x"));
        Path cased = Files.createDirectories(tmp.resolve("cased/docs"));
        write(cased.resolve("Read.me"), "1", "rw-r--r--");
        write(cased.resolve("read.ME"), "2", "rw-r--r--");
        Path normal = Files.createDirectories(tmp.resolve("normal"));
        write(normal.resolve("caf\u00e9"), "composed", "rw-r--r--");
        write(normal.resolve("cafe\u0301"), "decomposed", "rw-r--r--");
        Path latin1 = Files.createDirectories(tmp.resolve("latin1"));
        Process touch = new ProcessBuilder("sh", "-c", "touch \"$1/$(printf 'caf\\351')\"", "sh", latin1.toString())
                .start();
        Check.eq(0, touch.waitFor(), "a file named in Latin-1");

        record Case(String what, List<String> given, String message) {}
        String p = "--app-content ";
        List<Case> cases = List.of(
                new Case("a jar's name", List.of(jar.toString()),
                        p + jar + ": Contents/app/app.jar would also be a jar"),
                new Case("the configuration's, in another case", List.of(cfg.toString()),
                        p + cfg + ": Contents/app/app.CFG would also be the configuration"
                                + " (App.cfg: a Mac's file names ignore case)"),
                new Case("each other's", List.of(file.toString(), sameName.toString()),
                        p + sameName + ": Contents/app/notes.txt would also be " + p + file),
                new Case("no such file", List.of(in.resolve("missing").toString()),
                        p + in.resolve("missing") + ": no such file or directory"),
                new Case("a link to nothing", List.of(in.resolve("dangling").toString()),
                        p + in.resolve("dangling") + ": a link to nothing"),
                new Case("no name of its own", List.of(in + "/.."),
                        p + in + "/..: give a file or directory by its own name"),
                new Case("the root", List.of("/"), p + "/: give a file or directory by its own name"),
                new Case("an absolute link inside", List.of(absolute.toString()),
                        p + absolute + ": " + absolute.resolve("passwd") + ": a link to /etc/passwd, outside the bundle"),
                new Case("a link that climbs out", List.of(climbing.getParent().toString()),
                        p + climbing.getParent() + ": " + climbing.resolve("up")
                                + ": a link to ../../../../../etc, outside the bundle"),
                new Case("a link that climbs out through a link", List.of(chain.toString()),
                        p + chain + ": " + chain.resolve("x") + ": a link to y/../.., outside the bundle"),
                new Case("links that lead to each other", List.of(loop.toString()),
                        p + loop + ": " + loop.resolve("a") + ": a link to a/x, through more than 32 links"),
                new Case("names that differ in case", List.of(cased.getParent().toString()),
                        p + cased.getParent() + ": Contents/app/cased/docs/read.ME would also be "
                                + cased.resolve("Read.me") + " (Read.me: a Mac's file names ignore case)"),
                new Case("names that differ in normalisation", List.of(normal.toString()),
                        p + normal + ": Contents/app/normal/caf\u00e9 would also be " + normal.resolve("cafe\u0301")
                                + " (cafe\u0301: the same name in another Unicode normalisation)"),
                new Case("a name that is not UTF-8", List.of(latin1.toString()),
                        p + latin1 + ": Contents/app/latin1/caf\ufffd: the name holds bytes that are not valid UTF-8"),
                new Case("a named pipe inside", List.of(fifo.toString()),
                        p + fifo + ": " + fifo.resolve("pipe") + ": not a file, a directory or a link"),
                new Case("where the bundle is made", List.of(tmp.resolve("project").toString()),
                        p + tmp.resolve("project") + ": holds " + outParent + ", where the bundle is made"),
                new Case("the very place", List.of(outParent.toString()),
                        p + outParent + ": holds " + outParent + ", where the bundle is made"));
        for (Case c : cases) {
            BundleException e = Check.fails(BundleException.class, c.message(), c.what(),
                    () -> AppContent.check(c.given(), taken(), outParent));
            if (e != null) {
                Check.eq(c.message(), e.getMessage(), c.what() + ": the whole line");
            }
        }

        // A link that climbs no further than the bundle is kept.
        Path fine = Files.createDirectories(tmp.resolve("fine/inner"));
        Files.createSymbolicLink(fine.resolve("runtime"), Path.of("../../../runtime/Contents/Home"));
        Check.run("a link to the runtime stays inside",
                () -> AppContent.check(List.of(tmp.resolve("fine").toString()), taken(), outParent));
    }

    private static Path write(Path file, String text, String mode) throws Exception {
        Files.writeString(file, text);
        Files.setPosixFilePermissions(file, PosixFilePermissions.fromString(mode));
        return file;
    }
}
