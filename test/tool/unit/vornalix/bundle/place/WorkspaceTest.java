// Workspace and the placing of what a run made: each failing call of a placement or a recovery
// leaves the old bundle, zip and image as they were and nothing beside them the line does not
// name; a run owns only its own workspace, and only a bundle the tool moved aside comes back.
package vornalix.bundle.place;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.Said;
import vornalix.bundle.testing.TempDir;

public final class WorkspaceTest {
    public static void main(String[] args) throws Exception {
        try (TempDir tmp = new TempDir()) {
            placing(tmp.resolve("placing"));
            recovering(tmp.resolve("recovering"));
            appeared(tmp.resolve("appeared"));
            anotherRun(tmp.resolve("another"));
            reasons(tmp.resolve("reasons"));
        }
        Check.done();
    }

    /**
     * The real file system but for the calls named in {@code failing}, each described by its
     * operation and its paths relative to {@code dir}, a workspace's name as [its target]:
     * "move App.app > [App.app]/replaced". Each fails once, having done nothing.
     */
    static final class Failing implements PlacingFiles {
        private final Path dir;
        private final List<String> failing;
        final List<String> calls = new ArrayList<>();

        Failing(Path dir, String... failing) {
            this.dir = dir;
            this.failing = new ArrayList<>(List.of(failing));
        }

        private String rel(Path p) {
            String r = p.startsWith(dir) ? dir.relativize(p).toString() : p.toString();
            return r.replaceAll("\\.([^/]+)\\.tmp\\.[0-9a-z]+", "[$1]");
        }

        private void call(String what) {
            calls.add(what);
            if (failing.remove(what)) {
                throw new BundleException("a failing " + what);
            }
        }

        @Override
        public void move(Path from, Path to) {
            call("move " + rel(from) + " > " + rel(to));
            REAL.move(from, to);
        }

        @Override
        public void place(Path staged, Path target, boolean replace) {
            call("place " + rel(staged) + " > " + rel(target));
            REAL.place(staged, target, replace);
        }

        @Override
        public boolean link(Path existing, Path link) {
            call("link " + rel(link));
            return REAL.link(existing, link);
        }

        @Override
        public void delete(Path path) {
            call("delete " + rel(path));
            REAL.delete(path);
        }

        @Override
        public Object identity(Path path) {
            return REAL.identity(path);
        }

        @Override
        public List<Path> list(Path d, String prefix) {
            return REAL.list(d, prefix);
        }
    }

    /** An application bundle holding {@code marker}. */
    static Path bundle(Path root, String marker) throws IOException {
        Files.createDirectories(root.resolve("Contents/MacOS"));
        Files.writeString(root.resolve("Contents/Info.plist"), "<plist><dict><key>CFBundlePackageType</key>"
                + "<string>APPL</string><key>CFBundleExecutable</key><string>App</string></dict></plist>");
        Path exe = Files.writeString(root.resolve("Contents/MacOS/App"), "launcher");
        Files.setPosixFilePermissions(exe, PosixFilePermissions.fromString("rwxr-xr-x"));
        Files.writeString(root.resolve("marker"), marker);
        return root;
    }

    /** A placing row: the calls that fail, and what the line says beyond the first failure. */
    record Row(String what, List<String> failing, List<String> alsoSaid) {}

    private static final String ASIDE = "move App.app > [App.app]/replaced";
    private static final String IN = "move [App.app]/App.app > App.app";
    private static final String KEEP_ZIP = "link [App.zip]/.replaced";
    private static final String ZIP = "place [App.zip]/App.zip > App.zip";
    private static final String KEEP_DMG = "link [App.dmg]/.replaced";
    private static final String DMG = "place [App.dmg]/App.dmg > App.dmg";
    private static final String ZIP_BACK = "place [App.zip]/.replaced > App.zip";
    private static final String OUT_BACK = "move App.app > [App.app]/App.app";
    private static final String NEW_GONE = "delete App.app";
    private static final String OLD_BACK = "move [App.app]/replaced > App.app";

    /**
     * A replace of the bundle, zip and image at once, failing at each call: afterwards each of
     * them is the old one, or where the line says it is.
     */
    private static void placing(Path dir) throws Exception {
        List<Row> rows = List.of(
                new Row("moving the old bundle aside", List.of(ASIDE), List.of()),
                new Row("moving the new bundle in", List.of(IN), List.of()),
                new Row("keeping the old zip", List.of(KEEP_ZIP), List.of()),
                new Row("placing the zip", List.of(ZIP), List.of()),
                new Row("keeping the old image", List.of(KEEP_DMG), List.of()),
                new Row("placing the image, after the zip", List.of(DMG), List.of()),
                new Row("and putting the old zip back", List.of(DMG, ZIP_BACK),
                        List.of("the old " + dir.resolve("App.zip") + " is left at ")),
                new Row("and moving the new bundle back", List.of(DMG, OUT_BACK), List.of()),
                new Row("and also removing it", List.of(DMG, OUT_BACK, NEW_GONE),
                        List.of("the new bundle is left at " + dir.resolve("App.app"), "the old bundle is left at ")),
                new Row("and putting the old bundle back", List.of(ZIP, OLD_BACK),
                        List.of("the old bundle is left at ")));
        for (Row row : rows) {
            Check.run("a failure " + row.what(), () -> {
                FileOps.deleteTree(dir);
                Path out = bundle(dir.resolve("App.app"), "old bundle");
                Path zip = Files.writeString(dir.resolve("App.zip"), "old zip");
                Path dmg = Files.writeString(dir.resolve("App.dmg"), "old dmg");
                Failing fs = new Failing(dir, row.failing().toArray(String[]::new));
                BundleException failed;
                Said said = new Said();
                try (Workspace ws = Workspace.open(new Placement(out, List.of()), List.of(zip, dmg), said.output, fs)) {
                    bundle(ws.bundle, "new bundle");
                    Path stagedZip = Files.writeString(ws.stageBeside(zip), "new zip");
                    Path stagedDmg = Files.writeString(ws.stageBeside(dmg), "new dmg");
                    failed = Check.fails(BundleException.class, "a failing " + row.failing().get(0), row.what(),
                            () -> ws.place(true, List.of(new Workspace.Staged(stagedZip, zip, "zipped"),
                                    new Workspace.Staged(stagedDmg, dmg, "imaged"))));
                }
                if (failed == null) {
                    return;
                }
                String line = failed.getMessage();
                for (String part : row.alsoSaid()) {
                    Check.isTrue(line.contains(part), row.what() + ": the line says " + part + ": " + line);
                }
                Check.isTrue(fs.calls.containsAll(row.failing()), row.what() + ": called " + fs.calls);
                Set<String> expected = Set.of("App.app", "App.zip", "App.dmg");
                for (String name : names(dir)) {
                    Check.isTrue(expected.contains(name) || line.contains(dir.resolve(name).toString()),
                            row.what() + ": " + name + " is left beside OUT, unnamed by: " + line);
                }
                if (row.failing().contains(NEW_GONE)) {
                    Check.eq("new bundle", Files.readString(out.resolve("marker")), row.what() + ": OUT, as said");
                } else if (row.failing().contains(OLD_BACK)) {
                    Check.isTrue(!Files.exists(out), row.what() + ": nothing at OUT");
                } else {
                    Check.eq("old bundle", Files.readString(out.resolve("marker")), row.what() + ": the old bundle");
                }
                if (row.failing().contains(ZIP_BACK)) {
                    Check.eq("new zip", Files.readString(zip), row.what() + ": the zip");
                    String at = line.substring(line.indexOf(" is left at ") + 12).split(" ")[0];
                    Check.eq("old zip", Files.readString(Path.of(at)), row.what() + ": the old zip where the line says");
                } else {
                    Check.eq("old zip", Files.readString(zip), row.what() + ": the zip");
                }
                Check.eq("old dmg", Files.readString(dmg), row.what() + ": the image");
                if (row.failing().contains(OLD_BACK)) {
                    // The workspace kept with the old bundle: the next run puts it back.
                    Said next = new Said();
                    Workspace.recover(out, PlacingFiles.REAL, next.output::say);
                    Check.eq(List.of("put back " + out + ", which an interrupted run had moved aside to replace it"),
                            next.lines(), row.what() + ": the next run");
                    Check.eq("old bundle", Files.readString(out.resolve("marker")), row.what() + ": put back");
                    Check.eq(List.of("App.app", "App.dmg", "App.zip"), names(dir), row.what() + ": then nothing else");
                }
            });
        }
    }

    /** A stale workspace beside {@code out}: a lock file nobody holds, named by {@code token}. */
    private static Path stale(Path out, String token) throws IOException {
        Path ws = Files.createDirectories(out.resolveSibling("." + out.getFileName() + ".tmp." + token));
        Files.writeString(ws.resolve(Owner.FILE), "host=elsewhere\nstarted=2026-01-01T00:00:00Z\n");
        return ws;
    }

    /** What a run killed between the two renames of a replace left, and what the next run does with it. */
    private static void recovering(Path dir) throws Exception {
        Path out = dir.resolve("App.app");
        String ownPid = Long.toString(ProcessHandle.current().pid());
        Check.run("a bundle moved aside, in a workspace named by this very process's id, without a lock file", () -> {
            FileOps.deleteTree(dir);
            Path ws = stale(out, ownPid);
            Files.delete(ws.resolve(Owner.FILE));
            bundle(ws.resolve("replaced"), "old bundle");
            bundle(ws.resolve("App.app"), "new bundle");
            Said said = new Said();
            Workspace.open(new Placement(out, List.of()), List.of(), said.output).close();
            Check.eq(List.of("put back " + out + ", which an interrupted run had moved aside to replace it"),
                    said.lines(), "what it says");
            Check.eq("old bundle", Files.readString(out.resolve("marker")), "put back at OUT");
            Check.eq(List.of("App.app"), names(dir), "the emptied workspace is removed");
        });
        Check.run("two bundles moved aside, another at OUT: each kept under a free name", () -> {
            FileOps.deleteTree(dir);
            bundle(out, "at OUT");
            for (String token : List.of("aaaa", "bbbb")) {
                Path ws = stale(out, token);
                bundle(ws.resolve("replaced"), "moved aside " + token);
                bundle(ws.resolve("App.app"), "new bundle");
            }
            Said said = new Said();
            Workspace.recover(out, PlacingFiles.REAL, said.output::say);
            Check.eq("at OUT", Files.readString(out.resolve("marker")), "OUT as it was");
            List<String> kept = names(dir).stream().filter(n -> n.startsWith("App.replaced-")).toList();
            Check.eq(2, kept.size(), "two kept copies: " + names(dir));
            Check.eq(3, names(dir).size(), "and nothing else: " + names(dir));
            for (String k : kept) {
                Check.isTrue(said.lines().contains("kept " + dir.resolve(k) + ", the bundle an interrupted run had"
                        + " moved aside from " + out), k + " is said: " + said.lines());
            }
        });
        Check.run("a replace that was done: the replaced bundle goes with the workspace", () -> {
            FileOps.deleteTree(dir);
            bundle(out, "new bundle");
            bundle(stale(out, "cccc").resolve("replaced"), "replaced bundle");
            Said said = new Said();
            Workspace.recover(out, PlacingFiles.REAL, said.output::say);
            Check.eq(List.of(), said.lines(), "nothing to say");
            Check.eq(List.of("App.app"), names(dir), "only OUT");
        });
        Check.run("what is not a bundle the tool moved aside is left, with a line", () -> {
            for (String kind : List.of("not a bundle", "a link out", "not a bundle, beside a bundle at OUT")) {
                FileOps.deleteTree(dir);
                Path ws = stale(out, "dddd");
                if (kind.endsWith("at OUT")) {
                    bundle(out, "at OUT");
                } else {
                    bundle(ws.resolve("App.app"), "new bundle");
                }
                Path replaced = ws.resolve("replaced");
                if (kind.startsWith("not a bundle")) {
                    Files.writeString(Files.createDirectories(replaced).resolve("notes"), "someone's");
                } else {
                    bundle(replaced, "old bundle");
                    Files.createSymbolicLink(replaced.resolve("Contents/home"), Path.of("../../../.."));
                }
                Said said = new Said();
                Workspace.recover(out, PlacingFiles.REAL, said.output::say);
                Check.eq(1, said.lines().size(), kind + ": " + said.lines());
                Check.isTrue(said.lines().get(0).startsWith("left " + ws + ", the workspace of an interrupted run: "
                        + replaced + " is not a bundle the tool moved aside ("), kind + ": " + said.lines());
                Check.isTrue(Files.exists(out) == kind.endsWith("at OUT") && Files.exists(replaced), kind + ": nothing moved");
                Workspace.open(new Placement(out, List.of()), List.of(), new Said().output).close();
                Check.isTrue(Files.exists(replaced), kind + ": nor removed by a run");
            }
        });
        Check.run("a live run's workspace is not touched", () -> {
            FileOps.deleteTree(dir);
            Files.createDirectories(dir);
            try (Workspace live = Workspace.open(new Placement(out, List.of()), List.of(), new Said().output)) {
                bundle(live.bundle, "new bundle");
                bundle(live.spare("replaced"), "moved aside");
                Said said = new Said();
                Workspace.recover(out, PlacingFiles.REAL, said.output::say);
                Check.eq(List.of(), said.lines(), "nothing said");
                Check.isTrue(Files.exists(live.spare("replaced/marker")), "what it moved aside is still there");
            }
        });
        Check.run("recovery's failing calls", () -> {
            for (String failing : List.of(OLD_BACK, "delete [App.app]")) {
                FileOps.deleteTree(dir);
                Path ws = stale(out, "eeee");
                bundle(ws.resolve("replaced"), "old bundle");
                bundle(ws.resolve("App.app"), "new bundle");
                Said said = new Said();
                Failing fs = new Failing(dir, failing);
                if (failing.equals(OLD_BACK)) {
                    Check.fails(BundleException.class, "a failing " + OLD_BACK, failing,
                            () -> Workspace.recover(out, fs, said.output::say));
                    Check.eq("old bundle", Files.readString(ws.resolve("replaced/marker")), "still moved aside");
                    Check.isTrue(!Files.exists(out), "nothing at OUT");
                } else {
                    Workspace.recover(out, fs, said.output::say);
                    Check.eq(List.of("put back " + out + ", which an interrupted run had moved aside to replace it",
                            "left " + ws + ": a failing " + failing), said.lines(), failing);
                    Check.eq("old bundle", Files.readString(out.resolve("marker")), "put back");
                }
                Check.isTrue(fs.calls.contains(failing), failing + " was called: " + fs.calls);
            }
        });
    }

    /** A zip or a bundle that appeared while the bundle was made is left as it is, and so is OUT. */
    private static void appeared(Path dir) throws Exception {
        Path out = dir.resolve("App.app");
        Path zip = dir.resolve("App.zip");
        Files.createDirectories(dir);
        Check.run("a zip that appeared", () -> {
            for (boolean replace : List.of(false, true)) {
                FileOps.deleteTree(zip);
                try (Workspace ws = Workspace.open(new Placement(out, List.of()), List.of(zip), new Said().output)) {
                    bundle(ws.bundle, "new bundle");
                    Path staged = ws.stageBeside(zip);
                    Files.writeString(staged, "new zip");
                    Files.writeString(zip, "another run's zip");
                    Check.fails(BundleException.class, zip + " appeared while the bundle was made: left as it is",
                            "the check before the bundle's move, replace " + replace,
                            () -> ws.place(replace, List.of(new Workspace.Staged(staged, zip, "zipped"))));
                    Check.isTrue(!Files.exists(out), "nothing at OUT");
                }
                Check.eq("another run's zip", Files.readString(zip), "the zip is left as it is");
                Check.eq(List.of("App.zip"), names(dir), "nothing else is left");
            }

            // Appearing between that check and the placement: the link that places it refuses.
            Path staged = Files.writeString(dir.resolve("staged"), "new zip");
            Check.fails(BundleException.class, zip + " appeared while the bundle was made: left as it is",
                    "the placement itself", () -> FileOps.placeFile(staged, zip, false));
            Check.eq("another run's zip", Files.readString(zip), "still as it was");
            Files.delete(staged);
            Files.delete(zip);
        });
        Check.run("a bundle another run placed at OUT, with --force too", () -> {
            for (boolean replace : List.of(false, true)) {
                try (Workspace ws = Workspace.open(new Placement(out, List.of()), List.of(), new Said().output)) {
                    bundle(ws.bundle, "new bundle");
                    bundle(out, "another run's");
                    Check.fails(BundleException.class, out + " appeared while the bundle was made: left as it is",
                            "replace " + replace, () -> ws.place(replace, List.of()));
                }
                Check.eq("another run's", Files.readString(out.resolve("marker")), "left as it is");
                Check.eq(List.of("App.app"), names(dir), "nothing else is left");
                FileOps.deleteTree(out);
            }
        });
    }

    /** Two runs to one target: the second to start is refused at once while the first lives. */
    private static void anotherRun(Path dir) throws Exception {
        Path out = dir.resolve("App.app");
        Path zip = dir.resolve("App.zip");
        Files.createDirectories(dir);
        Check.run("a second run to one OUT, or to one zip", () -> {
            try (Workspace first = Workspace.open(new Placement(out, List.of()), List.of(zip), new Said().output)) {
                Check.fails(BundleException.class, out + " is being made by another run (on ", "to OUT",
                        () -> Workspace.open(new Placement(out, List.of()), List.of(), new Said().output));
                Path other = dir.resolve("Other.app");
                Check.fails(BundleException.class, zip + " is being made by another run (on ", "to the zip",
                        () -> Workspace.open(new Placement(other, List.of()), List.of(zip), new Said().output));
                Check.isTrue(Files.isDirectory(first.spare("scratch")), "the first run's workspace stays");
                Check.eq(2, names(dir).size(), "its two directories, and nothing of the refused runs: " + names(dir));
            }
            Check.eq(List.of(), names(dir), "all gone after the first run");
        });
    }

    /** A failure line gives the reason, not the path again. */
    private static void reasons(Path dir) throws Exception {
        Path from = Files.writeString(Files.createDirectories(dir).resolve("a"), "a");
        Path to = Files.writeString(dir.resolve("b"), "b");
        Check.fails(BundleException.class, "cannot copy " + from + " to " + to + ": something is there already",
                "a copy onto a file", () -> FileOps.copyFile(from, to));
        Path inner = dir.resolve("into/sub/f");
        Check.eq(inner + ": something is there already",
                FileOps.reason(new java.nio.file.FileAlreadyExistsException(inner.toString()), from, dir.resolve("into")),
                "a tree copy names the file it failed on when it is another");
    }

    private static List<String> names(Path dir) throws IOException {
        try (var s = Files.list(dir)) {
            return s.map(p -> p.getFileName().toString()).sorted().toList();
        }
    }
}
