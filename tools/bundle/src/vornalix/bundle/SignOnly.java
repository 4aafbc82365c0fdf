// --sign-only: signs a bundle made elsewhere (on Linux, say) where codesign exists, and verifies it.
package vornalix.bundle;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;

final class SignOnly {
    private static final Pattern EXECUTABLE =
            Pattern.compile("<key>CFBundleExecutable</key>\\s*<string>([^<]*)</string>");

    private SignOnly() {}

    static void run(Options.Parsed p, Installed installed, Output output) {
        if (p.operands().size() != 1 || p.operands().get(0).isEmpty()) {
            throw new UsageException("--sign-only needs one bundle, Name.app (see --help)");
        }
        String given = p.operands().get(0);
        Checks.oneLine("the bundle", given);
        Path bundle = Path.of(given);
        String executable = executable(given, bundle);
        Signing.Request request = Signing.Request.from(p, installed);
        Path codesign = Signing.codesign();
        if (codesign == null) {
            throw new BundleException("--sign-only " + given + ": cannot sign here, codesign is not on this system"
                    + " (it comes with macOS)");
        }
        Path scratch;
        try {
            scratch = Files.createTempDirectory("vornalix-bundle.");
        } catch (IOException e) {
            throw new BundleException("cannot make a temporary directory: " + FileOps.reason(e));
        }
        try {
            Signing.sign(codesign, bundle, executable, otherLaunchers(bundle, executable),
                    List.of(bundle.resolve("Contents/app")), request.identity(), request.entitlementsFile(scratch),
                    scratch, output);
        } finally {
            FileOps.deleteTree(scratch);
        }
    }

    /** The Mach-O executables in Contents/MacOS beside the launcher: the extra launchers. */
    private static List<String> otherLaunchers(Path bundle, String executable) {
        try (Stream<Path> files = Files.list(bundle.resolve("Contents/MacOS"))) {
            return files.filter(f -> Files.isRegularFile(f, LinkOption.NOFOLLOW_LINKS))
                    .filter(f -> !f.getFileName().toString().equals(executable))
                    .filter(f -> BinaryInfo.readMachO(f).map(BinaryInfo::isMachOExecutable).orElse(false))
                    .map(f -> f.getFileName().toString()).sorted().toList();
        } catch (IOException e) {
            throw new BundleException("cannot list " + bundle.resolve("Contents/MacOS") + ": " + FileOps.reason(e));
        }
    }

    /** The bundle's launcher, named by its Info.plist; the bundle is refused when it has none. */
    private static String executable(String given, Path bundle) {
        Path plist = bundle.resolve("Contents/Info.plist");
        if (Files.isSymbolicLink(bundle) || !Files.isDirectory(bundle)
                || !Files.isRegularFile(plist, LinkOption.NOFOLLOW_LINKS)) {
            throw new BundleException("--sign-only " + given + ": not a bundle (a directory with Contents/Info.plist)");
        }
        String text;
        try {
            text = Files.readString(plist);
        } catch (IOException e) {
            throw new BundleException("--sign-only " + given + ": cannot read Contents/Info.plist: " + FileOps.reason(e));
        }
        Matcher m = EXECUTABLE.matcher(text);
        String name = m.find() ? m.group(1).replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&") : "";
        if (name.isEmpty() || name.contains("/") || name.equals(".") || name.equals("..")
                || !Files.isRegularFile(bundle.resolve("Contents/MacOS").resolve(name), LinkOption.NOFOLLOW_LINKS)) {
            throw new BundleException("--sign-only " + given + ": no launcher Contents/MacOS/" + name
                    + " as its Info.plist's CFBundleExecutable names");
        }
        return name;
    }
}
