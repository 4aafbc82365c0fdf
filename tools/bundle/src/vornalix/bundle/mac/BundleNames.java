// The naming rule of a bundle's directories: a Mac's file system takes names that differ only
// in case or in Unicode normalisation for one name, so one directory may hold only one of them.
package vornalix.bundle.mac;

import java.text.Normalizer;
import java.util.HashMap;
import java.util.Locale;
import java.util.Map;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Checks;

/** The names given in one directory of the bundle, each with what it is. */
public final class BundleNames {
    private record Owner(String spelling, String what) {}

    private final String dir;
    private final Map<String, Owner> owners = new HashMap<>();

    /** The names of {@code dir}, written as the refusals show it ("Contents/app/"). */
    public BundleNames(String dir) {
        this.dir = dir;
    }

    /** What a Mac's file system compares: the name with case and normalisation set aside. */
    static String key(String name) {
        String decomposed = Normalizer.normalize(name, Normalizer.Form.NFD);
        return Normalizer.normalize(decomposed.toUpperCase(Locale.ROOT).toLowerCase(Locale.ROOT),
                Normalizer.Form.NFC);
    }

    /** Takes a name the tool gives a file of its own, {@code what} ("the configuration"). */
    public void own(String name, String what) {
        claim(name, what, what);
    }

    /**
     * Takes {@code name} for {@code what}, given by {@code claimant} (the option and its value,
     * which a refusal names). Refused when the directory has it, or a name the Mac takes for
     * it, already, and when it is no UTF-8 name, which a Mac cannot give a file.
     */
    public void claim(String name, String claimant, String what) {
        if (!Checks.validUtf8(name)) {
            throw new BundleException(claimant + ": " + dir + name + ": the name holds bytes that are not valid UTF-8");
        }
        Owner earlier = owners.putIfAbsent(key(name), new Owner(name, what));
        if (earlier != null) {
            throw new BundleException(claimant + ": " + dir + name + " would also be " + earlier.what()
                    + (earlier.spelling().equals(name) ? "" : " (" + earlier.spelling() + why(earlier.spelling(), name) + ")"));
        }
    }

    private static String why(String a, String b) {
        return Normalizer.normalize(a, Normalizer.Form.NFC).equals(Normalizer.normalize(b, Normalizer.Form.NFC))
                ? ": the same name in another Unicode normalisation"
                : ": a Mac's file names ignore case";
    }
}
