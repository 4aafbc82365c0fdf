// Unit checks of notarization with a stand-in xcrun that records its calls: acceptance and
// stapling, rejection with the log command, failing commands, and no xcrun at all.
package vornalix.bundle.sign;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.List;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.Said;
import vornalix.bundle.testing.TempDir;

final class NotaryTest {
    /** Behaves by profile: "good" accepted, "bad" invalid, "locked" fails, "unstapled" cannot staple. */
    static final String XCRUN = """
            #!/bin/sh
            printf '%s\\n' "$*" >>"${0%/*}/calls"
            case $1 in
            notarytool)
              profile=
              while [ $# -gt 0 ]; do [ "$1" = --keychain-profile ] && profile=$2; shift; done
              case $profile in
              locked) echo "Error: No Keychain password item found for profile: locked" >&2; exit 69 ;;
              esac
              echo "Conducting pre-submission checks and initiating connection to the Apple notary service..."
              echo "Submission ID received"
              echo "  id: 0b3e-5eed"
              echo "Processing complete"
              echo "  id: 0b3e-5eed"
              case $profile in
              bad) echo "  status: Invalid" ;;
              *) echo "  status: Accepted" ;;
              esac
              ;;
            stapler)
              case $(cat "${0%/*}/calls") in *unstapled*) echo "Could not validate ticket" >&2; exit 65 ;; esac
              echo ticket >"$3/Contents/CodeResources"
              echo "The staple and validate action worked!"
              ;;
            esac
            """;

    public static void main(String[] args) throws Exception {
        try (TempDir tmp = new TempDir()) {
            Path dir = tmp.path;
            Path bin = Files.createDirectory(dir.resolve("bin"));
            Files.writeString(bin.resolve("xcrun"), XCRUN);
            Files.setPosixFilePermissions(bin.resolve("xcrun"), PosixFilePermissions.fromString("rwxr-xr-x"));
            Path app = Files.createDirectories(dir.resolve("App.app/Contents"));
            Path zip = dir.resolve("App.zip");
            String path = "/nonexistent:" + bin + ":/usr/bin:/bin";
            notarized(bin, app.getParent(), zip, path);
            refused(bin, app.getParent(), zip, path, dir);
        }
        Check.done();
    }

    private static void notarized(Path bin, Path app, Path zip, String path) throws Exception {
        Check.run("accepted", () -> {
            Said said = new Said();
            Notary notary = Notary.find("--notarize", "good", path);
            Check.eq(bin.resolve("xcrun"), notary.xcrun(), "xcrun found on PATH");
            notary.notarize(zip, app, said.output);
            Check.eq(List.of("notarytool submit " + zip + " --keychain-profile good --wait",
                    "stapler staple " + app), Files.readAllLines(bin.resolve("calls")), "calls");
            Check.isTrue(Files.exists(app.resolve("Contents/CodeResources")), "ticket stapled");
            Check.eq("notarized (submission 0b3e-5eed), ticket stapled to App.app",
                    said.lines().get(said.lines().size() - 1).replaceFirst(" \\([0-9.]+ s\\)$", ""),
                    "what it says");
        });
    }

    private static void refused(Path bin, Path app, Path zip, String path, Path dir) throws Exception {
        record Case(String profile, String path, String message, List<String> calls) {}
        String submit = "notarytool submit " + zip + " --keychain-profile ";
        List<Case> cases = List.of(
                new Case("bad", path, "notarization of App.zip failed: status: Invalid; the reasons: "
                        + "xcrun notarytool log 0b3e-5eed --keychain-profile bad", List.of(submit + "bad --wait")),
                new Case("locked", path, "xcrun notarytool submit failed with exit code 69: "
                        + "Error: No Keychain password item found for profile: locked",
                        List.of(submit + "locked --wait")),
                new Case("unstapled", path, "xcrun stapler staple failed on App.app with exit code 65: "
                        + "Could not validate ticket",
                        List.of(submit + "unstapled --wait", "stapler staple " + app)),
                new Case("good", "/usr/bin:/bin", "--notarize needs macOS with the Xcode command-line tools: "
                        + "there is no xcrun on PATH", List.of()),
                new Case("good", null, "--notarize needs macOS with the Xcode command-line tools: "
                        + "there is no xcrun on PATH", List.of()),
                new Case(" ", path, "--notarize needs the name of a notarytool keychain profile", List.of()));
        for (Case c : cases) {
            Files.deleteIfExists(bin.resolve("calls"));
            // xcrun's output stays in its log: the failure is one line, and nothing else is said.
            Said said = new Said();
            BundleException e = Check.fails(BundleException.class, c.message(), c.profile() + " on " + c.path(),
                    () -> Notary.find("--notarize", c.profile(), c.path()).notarize(zip, app, said.output));
            Check.eq(c.message(), e == null ? null : e.getMessage(), c.profile() + " line");
            Check.eq("", said.errors(), c.profile() + " printed nothing");
            List<String> calls = Files.exists(bin.resolve("calls")) ? Files.readAllLines(bin.resolve("calls")) : List.of();
            Check.eq(c.calls(), calls, c.profile() + " calls");
        }
        // A profile the shell would split is quoted in the log command.
        Path odd = Files.createDirectory(dir.resolve("odd"));
        Files.writeString(odd.resolve("xcrun"), XCRUN.replace("bad) echo", "\"my bad\") echo"));
        Files.setPosixFilePermissions(odd.resolve("xcrun"), PosixFilePermissions.fromString("rwxr-xr-x"));
        Check.fails(BundleException.class, "--keychain-profile 'my bad'", "quoted profile",
                () -> Notary.find("--notarize", "my bad", odd.toString()).notarize(zip, app, new Said().output));
    }
}
