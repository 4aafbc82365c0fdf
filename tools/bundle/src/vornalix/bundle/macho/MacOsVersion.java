// A macOS version as Mach-O load commands pack it and as Info.plist writes it.
package vornalix.bundle.macho;

/** A macOS version, ordered; written "12.0" or "10.15.4" as LSMinimumSystemVersion takes it. */
public record MacOsVersion(int major, int minor, int patch) implements Comparable<MacOsVersion> {
    /** The form of LC_BUILD_VERSION and LC_VERSION_MIN_MACOSX: major << 16 | minor << 8 | patch. */
    static MacOsVersion unpack(int packed) {
        return new MacOsVersion(packed >>> 16, (packed >>> 8) & 0xff, packed & 0xff);
    }

    @Override
    public int compareTo(MacOsVersion other) {
        int c = Integer.compare(major, other.major);
        if (c == 0) {
            c = Integer.compare(minor, other.minor);
        }
        return c != 0 ? c : Integer.compare(patch, other.patch);
    }

    @Override
    public String toString() {
        return major + "." + minor + (patch != 0 ? "." + patch : "");
    }
}
