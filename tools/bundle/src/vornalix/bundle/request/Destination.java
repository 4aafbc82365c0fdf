// Where the bundle goes: OUT, checked to name a bundle that can start where it is, and whether what
// is there may be replaced.
package vornalix.bundle.request;

import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.List;
import java.util.function.Consumer;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Checks;
import vornalix.bundle.base.UsageException;
import vornalix.bundle.options.Options;
import vornalix.bundle.place.Placement;
import vornalix.bundle.place.PlacingFiles;
import vornalix.bundle.place.Workspace;

/**
 * OUT where it physically is ({@link Placement#physical}), {@code given} as the command line
 * names it (trailing slashes dropped), and {@code force}: --force replaces an application bundle
 * there.
 */
public record Destination(Path out, String given, boolean force) {
    /** The checked OUT; what an earlier, killed run had moved aside is put back first, said on {@code say}. */
    public static Destination from(Options.Parsed p, Consumer<String> say) {
        var operands = p.operands();
        if (operands.isEmpty() || operands.get(0).isEmpty()) {
            throw new UsageException("no OUT/Name.app given (see " + Options.HELP + ")");
        }
        if (operands.size() > 1) {
            throw new UsageException("one OUT/Name.app expected, got also: " + operands.get(1));
        }
        String outText = operands.get(0);
        Checks.oneLine("OUT", outText);
        while (outText.length() > 1 && outText.endsWith("/")) {
            outText = outText.substring(0, outText.length() - 1);
        }
        Path given = Path.of(outText);
        String base = fileName(given);
        if (base.equals(".") || base.equals("..") || outText.equals("/")) {
            throw new BundleException("OUT must name the bundle, not the directory '" + outText + "'");
        }
        String bad = Checks.badCharacter(base);
        if (bad != null) {
            throw new BundleException("OUT's name must not contain " + bad + ": " + Checks.printable(outText));
        }
        Checks.utf8Path("OUT", outText);
        if (!base.endsWith(".app")) {
            throw new UsageException("OUT " + outText + ": the name must end in .app, as a bundle's does");
        }
        Path out = place(outText, given);
        boolean force = p.has(Options.FORCE);
        Workspace.recover(out, PlacingFiles.REAL, say);
        if (Files.exists(out, LinkOption.NOFOLLOW_LINKS)) {
            if (!force) {
                throw new BundleException(outText + " already exists (" + Options.FORCE + " replaces it)");
            }
            Placement.replaceable(outText, out);
        }
        return new Destination(out, outText, force);
    }

    /**
     * Where OUT physically is, refused when a bundle there could not start (the launcher expands
     * the macros in its path; the JVM splits a path list at ':') or the tool could not work
     * beside it.
     */
    private static Path place(String outText, Path given) {
        String what = "OUT " + outText;
        Path out = Placement.physical(what, given);
        for (Path path : List.of(given.toAbsolutePath(), out)) {
            String macro = Checks.macroIn(path.toString());
            if (macro != null) {
                throw new BundleException(what + ": its path holds " + macro
                        + ", which the launcher expands; the bundle could not start there");
            }
            if (path.toString().contains(":")) {
                throw new BundleException(what + ": its path holds ':', which separates the entries"
                        + " of the JVM's path lists; the bundle could not start there");
            }
        }
        Placement.nameFits(what, out.getFileName().toString());
        Placement.writableDirectory(what, out.getParent());
        return out;
    }

    /** The application's name when --name gives none: OUT's file name without .app. */
    public String defaultName() {
        String base = fileName(out);
        return base.substring(0, base.length() - ".app".length());
    }

    /** The directory the bundle is made in, where it physically is. */
    public Path parent() {
        return out.getParent();
    }

    private static String fileName(Path out) {
        return out.getFileName() == null ? "" : out.getFileName().toString();
    }
}
