// The launcher a runtime can use: its slices of the runtime's architectures and the macOS they need.
package vornalix.bundle.runtime;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.Optional;
import java.util.Set;
import java.util.TreeSet;
import java.util.stream.Stream;
import vornalix.bundle.base.BuildFacts;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.macho.BinaryInfo;
import vornalix.bundle.macho.MacOsVersion;
import vornalix.bundle.macho.MachOSlices;

/**
 * The launcher's slices for the runtime's architectures, and LSMinimumSystemVersion: the highest
 * minimum macOS of those slices and of the runtime's libraries.
 */
public record LauncherFit(Path launcher, BinaryInfo binary, Set<String> architectures,
                   String minimumSystemVersion) {
    /**
     * For a launcher and runtime that give no minimum (the Linux build): the macOS build's, which
     * the build writes into the jar.
     */
    static final String DEFAULT_MINIMUM_SYSTEM_VERSION = BuildFacts.text("macos-minimum");

    public LauncherFit {
        architectures = Set.copyOf(architectures);
    }

    /**
     * The fit of {@code launcher} to {@code runtime}, or a refusal in one line naming both;
     * {@code label} says where the launcher came from ("--launcher", "the installed launcher"),
     * {@code option} is the option that gives a launcher.
     */
    public static LauncherFit of(String option, String label, Path launcher, JavaRuntime runtime) {
        BinaryInfo binary = BinaryInfo.read(launcher);
        BinaryInfo wanted = runtime.binary();
        String both = label + " " + launcher + " (" + binary.describe() + ") cannot start the "
                + runtime.describe();
        if (binary.os() != wanted.os()) {
            throw new BundleException(both + ": give " + option + " a " + wanted.os() + " launcher");
        }
        Set<String> missing = new TreeSet<>(wanted.architectures());
        missing.removeAll(binary.architectures());
        if (!missing.isEmpty()) {
            throw new BundleException(both + ": the launcher has no " + String.join(", ", missing));
        }
        Optional<MacOsVersion> minimum = Stream.concat(
                        binary.slices().stream()
                                .filter(s -> wanted.architectures().contains(s.architecture()))
                                .flatMap(s -> s.minimumMacOs().stream()),
                        runtime.minimumMacOs().stream())
                .max(MacOsVersion::compareTo);
        return new LauncherFit(launcher, binary, wanted.architectures(),
                minimum.map(MacOsVersion::toString).orElse(DEFAULT_MINIMUM_SYSTEM_VERSION));
    }

    /** Writes the launcher's kept slices to {@code target} (which must not exist), executable. */
    public void write(Path target) {
        MachOSlices.keep(launcher, binary, architectures, target);
        try {
            Files.setPosixFilePermissions(target, PosixFilePermissions.fromString("rwxr-xr-x"));
        } catch (IOException e) {
            throw new BundleException("cannot make " + target + " executable: " + FileOps.reason(e));
        }
    }
}
