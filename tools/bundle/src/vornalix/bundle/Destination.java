// Where the bundle goes: OUT, checked to name a bundle, and whether what is there may be replaced.
package vornalix.bundle;

import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;

/** OUT as given (trailing slashes dropped), and {@code force}: --force replaces a bundle there. */
record Destination(Path out, boolean force) {
    static Destination from(Options.Parsed p) {
        var operands = p.operands();
        if (operands.isEmpty() || operands.get(0).isEmpty()) {
            throw new UsageException("no OUT/Name.app given (see --help)");
        }
        if (operands.size() > 1) {
            throw new UsageException("one OUT/Name.app expected, got also: " + operands.get(1));
        }
        String outText = operands.get(0);
        Checks.oneLine("OUT", outText);
        while (outText.length() > 1 && outText.endsWith("/")) {
            outText = outText.substring(0, outText.length() - 1);
        }
        Path out = Path.of(outText);
        String base = fileName(out);
        if (base.equals(".") || base.equals("..") || outText.equals("/")) {
            throw new BundleException("OUT must name the bundle, not the directory '" + outText + "'");
        }
        String bad = Checks.badCharacter(base);
        if (bad != null) {
            throw new BundleException("OUT's name must not contain " + bad + ": " + Checks.printable(outText));
        }
        boolean force = p.has("--force");
        if (Files.exists(out, LinkOption.NOFOLLOW_LINKS)) {
            if (!force) {
                throw new BundleException(outText + " already exists (--force replaces it)");
            }
            replaceable(outText, out);
        }
        return new Destination(out, force);
    }

    /** The application's name when --name gives none: OUT's file name without .app. */
    String defaultName() {
        String base = fileName(out);
        return base.endsWith(".app") ? base.substring(0, base.length() - 4) : base;
    }

    /** The directory the bundle is made in, as an absolute path. */
    Path parent() {
        return out.toAbsolutePath().getParent();
    }

    private static String fileName(Path out) {
        return out.getFileName() == null ? "" : out.getFileName().toString();
    }

    /** OUT may be replaced only when it is a bundle: a directory holding Contents/Info.plist. */
    static void replaceable(String outText, Path out) {
        if (Files.isSymbolicLink(out) || !Files.isDirectory(out)
                || !Files.isRegularFile(out.resolve("Contents/Info.plist"), LinkOption.NOFOLLOW_LINKS)) {
            throw new BundleException(outText + " is not a bundle (a directory with Contents/Info.plist): "
                    + "not replaced, with --force or without");
        }
    }
}
