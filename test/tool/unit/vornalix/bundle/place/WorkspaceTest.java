// Workspace and the placing of what a run made: a replace that fails leaves what was there as it
// was, what appeared meanwhile is never replaced, and a bundle a killed run moved aside comes back.
package vornalix.bundle.place;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.List;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.Said;
import vornalix.bundle.testing.TempDir;

public final class WorkspaceTest {
    /** A process id no process has: higher than any system gives. */
    private static final String GONE = "999999999";

    public static void main(String[] args) throws Exception {
        try (TempDir tmp = new TempDir()) {
            failedPlacement(tmp.resolve("failed"));
            appeared(tmp.resolve("appeared"));
            recovered(tmp.resolve("recovered"));
            reasons(tmp.resolve("reasons"));
        }
        Check.done();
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

    /** A zip placement that fails after the bundle's: the old bundle and the old zip stay. */
    private static void failedPlacement(Path dir) throws Exception {
        Path out = bundle(dir.resolve("App.app"), "old bundle");
        Path zip = Files.writeString(dir.resolve("App.zip"), "old zip");
        Check.run("a failed replace", () -> {
            try (Workspace ws = Workspace.open(new Placement(out, List.of()), new Said().output)) {
                bundle(ws.bundle, "new bundle");
                // A directory where the zip should be: its rename over the old zip fails, once the
                // bundle is in place.
                Path staged = Files.createDirectory(ws.stageBeside(zip));
                Check.fails(BundleException.class, "cannot put " + zip + " in place: ",
                        "a zip that cannot be placed", () -> ws.place(true, List.of(new Workspace.Staged(staged, zip, "zipped"))));
                Check.eq("old bundle", Files.readString(out.resolve("marker")), "the old bundle is back");
                Check.eq("old zip", Files.readString(zip), "the old zip is as it was");
            }
            Check.eq(List.of("App.app", "App.zip"), names(dir), "nothing else is left");
        });
    }

    /** A zip that appeared while the bundle was made is left as it is, and so is OUT. */
    private static void appeared(Path dir) throws Exception {
        Path out = dir.resolve("App.app");
        Path zip = dir.resolve("App.zip");
        Files.createDirectories(dir);
        Check.run("a zip that appeared", () -> {
            try (Workspace ws = Workspace.open(new Placement(out, List.of()), new Said().output)) {
                bundle(ws.bundle, "new bundle");
                Path staged = ws.stageBeside(zip);
                Files.writeString(staged, "new zip");
                Files.writeString(zip, "another run's zip");
                Check.fails(BundleException.class, zip + " appeared while the bundle was made: left as it is",
                        "the check before the bundle's move",
                        () -> ws.place(false, List.of(new Workspace.Staged(staged, zip, "zipped"))));
                Check.isTrue(!Files.exists(out), "nothing at OUT");
            }
            Check.eq("another run's zip", Files.readString(zip), "the zip is left as it is");
            Check.eq(List.of("App.zip"), names(dir), "nothing else is left");

            // Appearing between that check and the placement: the link that places it refuses.
            Path staged = Files.writeString(dir.resolve("staged"), "new zip");
            Check.fails(BundleException.class, zip + " appeared while the bundle was made: left as it is",
                    "the placement itself", () -> FileOps.placeFile(staged, zip, false));
            Check.eq("another run's zip", Files.readString(zip), "still as it was");
            Files.delete(staged);
        });
    }

    /** What a run killed between the two renames of a replace left: the old bundle comes back. */
    private static void recovered(Path dir) throws Exception {
        Path out = dir.resolve("App.app");
        Path stale = dir.resolve(".App.app.tmp." + GONE);
        Check.run("a bundle moved aside, nothing at OUT", () -> {
            bundle(stale.resolve("replaced"), "old bundle");
            bundle(stale.resolve("App.app"), "new bundle");
            Check.eq("put back " + out + ", which an interrupted run had moved aside to replace it",
                    Workspace.recover(out), "what it says");
            Check.eq("old bundle", Files.readString(out.resolve("marker")), "put back at OUT");
        });
        Check.run("a bundle moved aside, another at OUT", () -> {
            bundle(stale.resolve("replaced"), "older bundle");
            Workspace.recover(out);
            Check.eq("old bundle", Files.readString(out.resolve("marker")), "OUT as it was");
            Check.eq("older bundle", Files.readString(dir.resolve("App.replaced-" + GONE + ".app/marker")),
                    "kept beside it under a name of its own");
        });
        Check.run("a replace that was done", () -> {
            FileOps.deleteTree(stale.resolve("App.app"));
            bundle(stale.resolve("replaced"), "replaced bundle");
            Workspace.recover(out);
            Check.isTrue(Files.isDirectory(stale.resolve("replaced")), "the replaced bundle is not put back");
            Workspace.open(new Placement(out, List.of()), new Said().output).close();
            Check.isTrue(!Files.exists(stale), "and goes with the stale workspace");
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
