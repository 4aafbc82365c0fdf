// Where the tool may write: every path it writes judged by where it physically is, against
// everything the run was given and against the bundle it makes.
package vornalix.bundle.place;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.text.Normalizer;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Checks;
import vornalix.bundle.mac.AppBundle;

/**
 * The inputs of a run and where each physically lies, with OUT's physical path. A path to be
 * written is refused when it is, holds or lies inside any input, or lies inside OUT. The
 * comparisons are those of the file system the bundle is made for: on a Mac, names that differ
 * only in case or Unicode normalisation are one name.
 */
public final class Placement {
    /** Something given, as the command line names it ("--jar lib.jar"), and where it lies. */
    public record Given(String what, List<Path> places) {}

    /** The longest file name the file systems of a Mac and of Linux take, in bytes. */
    static final int NAME_MAX = 255;

    private static final boolean FOLD = System.getProperty("os.name", "").startsWith("Mac");

    private final Path out;
    private final List<Given> given;

    public Placement(Path out, List<Given> given) {
        this.out = out;
        this.given = List.copyOf(given);
    }

    /** Adds {@code path}, as {@code what} names it, to {@code given}: where it lies, when it exists. */
    public static void add(List<Given> given, String what, Path path) {
        List<Path> places = placesOf(path);
        if (!places.isEmpty()) {
            given.add(new Given(what, places));
        }
    }

    /** The physical OUT. */
    Path out() {
        return out;
    }

    /**
     * Where a path to be written physically is: its parent resolved through links once (as far
     * as it exists; what does not exist yet cannot be a link), then its own name in that
     * directory. A path that exists and is no link is its own real path, so that a Mac's file
     * system gives its names as they are stored.
     */
    public static Path physical(String what, Path path) {
        Path absolute = path.toAbsolutePath();
        Path name = absolute.getFileName();
        if (name == null) {
            return absolute;
        }
        if (Files.exists(absolute) && !Files.isSymbolicLink(absolute)
                && !name.toString().equals("..") && !name.toString().equals(".")) {
            try {
                return absolute.toRealPath();
            } catch (IOException e) {
                // Read below as a path that is not there.
            }
        }
        return directory(what, absolute.getParent()).resolve(name.toString());
    }

    /** A directory path resolved through the links of the part that exists. */
    private static Path directory(String what, Path dir) {
        List<String> rest = new ArrayList<>();
        for (Path p = dir; p != null; p = p.getParent()) {
            try {
                Path real = p.toRealPath();
                for (int i = rest.size() - 1; i >= 0; i--) {
                    real = rest.get(i).equals("..") ? parentOf(real) : rest.get(i).equals(".") ? real
                            : real.resolve(rest.get(i));
                }
                return real;
            } catch (IOException e) {
                if (Files.isSymbolicLink(p)) {
                    throw new BundleException(what + ": " + p + " is a link to nothing");
                }
                if (p.getFileName() != null) {
                    rest.add(p.getFileName().toString());
                }
            }
        }
        return dir;
    }

    private static Path parentOf(Path p) {
        return p.getParent() == null ? p : p.getParent();
    }

    /**
     * The places an input takes: the path as given (its parent resolved) and what it names, all
     * links followed. None when it names nothing a path can reach (a pipe of /dev/fd).
     */
    static List<Path> placesOf(Path given) {
        List<Path> places = new ArrayList<>();
        try {
            places.add(physical("", given));
        } catch (BundleException e) {
            // Its directory is a dangling link: nothing can be written there either.
        }
        try {
            Path real = given.toRealPath();
            if (!places.contains(real)) {
                places.add(real);
            }
        } catch (IOException e) {
            // Nothing there to overwrite.
        }
        return places;
    }

    /**
     * Refuses {@code target}, the physical place (see {@link #physical}) of what the command line
     * names {@code option given}, when it is, holds or lies inside an input, or, unless
     * {@code mayBeInOut}, is, holds or lies inside OUT.
     */
    public void judge(String option, String given, Path target, boolean mayBeInOut) {
        Path t = key(target);
        String what = option + " " + given + at(given, target);
        for (Given g : this.given) {
            for (Path place : g.places()) {
                String relation = relation(t, key(place));
                if (relation != null) {
                    throw new BundleException(what + ": it " + relation + " " + g.what()
                            + ", which the tool never writes");
                }
            }
        }
        if (!mayBeInOut) {
            String relation = relation(t, key(out));
            if (relation != null) {
                throw new BundleException(what + ": it " + relation + " the bundle " + out);
            }
        }
    }

    /** The physical place of a path the tool writes apart from the bundle, judged. */
    Path target(String option, String given) {
        Path target = physical(option + " " + given, Path.of(given));
        judge(option, given, target, false);
        return target;
    }

    private static String relation(Path target, Path place) {
        if (target.equals(place)) {
            return "is";
        }
        if (place.startsWith(target)) {
            return "holds";
        }
        if (target.startsWith(place)) {
            return "lies inside";
        }
        return null;
    }

    /** " (at /real/place)" when links make the path another than its text says. */
    private static String at(String given, Path target) {
        return Path.of(given).toAbsolutePath().normalize().equals(target) ? "" : " (at " + target + ")";
    }

    private static Path key(Path p) {
        if (!FOLD) {
            return p;
        }
        return Path.of(Normalizer.normalize(p.toString(), Normalizer.Form.NFC).toLowerCase(Locale.ROOT));
    }

    /**
     * Where a file the tool puts beside the bundle (the zip) physically goes, checked before
     * anything is made: not a link or a directory, nothing there unless {@code force}, a name
     * that fits, a directory it can be written in; {@code forceOption} is the option that gives
     * {@code force}. Where it lies among the inputs is judged once they are all known.
     */
    public static Path fileTarget(String option, String given, String forceOption, boolean force) {
        Checks.utf8Path(option, given);
        String what = option + " " + given;
        Path file = physical(what, Path.of(given));
        if (Files.isSymbolicLink(file)) {
            throw new BundleException(what + ": a link (not replaced, with " + forceOption + " or without)");
        }
        if (Files.isDirectory(file)) {
            throw new BundleException(what + ": a directory");
        }
        if (Files.exists(file, LinkOption.NOFOLLOW_LINKS) && !force) {
            throw new BundleException(what + " already exists (" + forceOption + " replaces it)");
        }
        nameFits(what, file.getFileName().toString());
        writableDirectory(what, file.getParent());
        return file;
    }

    /**
     * Refuses a directory the tool would write in, before anything is made: it is a directory
     * or will be made in one, and the tool may write there.
     */
    public static void writableDirectory(String what, Path dir) {
        Path p = dir;
        while (p != null && !Files.exists(p, LinkOption.NOFOLLOW_LINKS)) {
            p = p.getParent();
        }
        if (p == null) {
            return;
        }
        if (!Files.isDirectory(p)) {
            throw new BundleException(what + ": " + p + " is not a directory");
        }
        if (!Files.isWritable(p)) {
            throw new BundleException(what + ": cannot write in " + p + ": permission denied");
        }
    }

    /**
     * Refuses a name whose workspace or staging name beside it (a dot, the name, ".tmp." and a
     * process id of up to ten digits) would be longer than a file system takes.
     */
    public static void nameFits(String what, String name) {
        int bytes = name.getBytes(java.nio.charset.StandardCharsets.UTF_8).length;
        int most = NAME_MAX - Workspace.SUFFIX_BYTES;
        if (bytes > most) {
            throw new BundleException(what + ": the name is " + bytes + " bytes long; at most " + most
                    + " fit beside the " + Workspace.SUFFIX_BYTES + " the tool adds while it works");
        }
    }

    /** OUT may be replaced only when it is an application bundle. */
    public static void replaceable(String outText, Path out) {
        try {
            AppBundle.read(outText, out);
        } catch (BundleException e) {
            throw new BundleException(e.getMessage() + "; --force replaces only an application bundle");
        }
    }
}
