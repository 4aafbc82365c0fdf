// A Java runtime as its vendor ships it, a .tar.gz holding jdk-N.jdk/Contents/Home: read entry by
// entry within bounds before anything is written, and only its runtime unpacked into the bundle.
package vornalix.bundle.runtime;

import java.io.BufferedInputStream;
import java.io.EOFException;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.FileTime;
import java.nio.file.attribute.PosixFilePermission;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.HashMap;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.Set;
import java.util.TreeSet;
import java.util.zip.GZIPInputStream;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.macho.BinaryInfo;

/**
 * A gzip-compressed tar archive of a runtime (ustar, with the pax and GNU long names vendors'
 * archives use). Every entry is checked, in a first pass that writes nothing: its name relative
 * and never climbing out, no entry inside a link, each link relative and, in the runtime, leading
 * to a place inside it without passing through another link, only files, directories and links,
 * each name once, and the entries, their sizes and their total bounded. The runtime is the one
 * directory holding a release file and a launcher library ({@code X.jdk/Contents/Home}, or the
 * archive's top directory); the unpacking checks everything again as it reads.
 */
public final class RuntimeArchive {
    /** Bounds of what an archive may hold: a runtime is a few hundred megabytes. */
    static final int MAX_ENTRIES = 100_000;
    static final long MAX_TOTAL_BYTES = 2L << 30;
    static final int MAX_NAME_BYTES = 4096;
    /** A Mac's symlink(2) takes a target of at most 1023 bytes. */
    static final int MAX_LINK_BYTES = 1023;
    /** Of a pax header, and of the files read into memory (release files, launcher libraries). */
    static final int MAX_HEADER_BYTES = 1 << 20;
    static final int MAX_READ_BYTES = 64 << 20;

    /** X.jdk/Contents/Home is three directories deep. */
    private static final int MAX_HOME_DEPTH = 3;

    private static final int BLOCK = 512;

    /** What an archive is read for: a runtime's home, or the directory of a JDK's jmods. */
    enum Holds { RUNTIME, JMODS }

    /** The jmods directory of X.jdk/Contents/Home/jmods is four directories deep. */
    private static final int MAX_JMODS_DEPTH = 4;
    static final String JAVA_BASE_JMOD = "java.base.jmod";

    private RuntimeArchive() {}

    /** Whether {@code file} is a gzip file, which {@code --runtime-image} takes as an archive. */
    public static boolean isArchive(Path file) {
        if (!Files.isRegularFile(file)) {
            return false;
        }
        try (InputStream in = Files.newInputStream(file)) {
            return in.read() == 0x1f && in.read() == 0x8b;
        } catch (IOException e) {
            return false;
        }
    }

    /**
     * The runtime in {@code archive}, read without writing anything: its release facts and what
     * its launcher library runs on. Its home is the archive itself, for messages and for the
     * judge of write targets; its minimum macOS is read once it is unpacked.
     */
    static JavaRuntime read(Path archive, String what) {
        Listing listing = list(archive, what, null, Holds.RUNTIME);
        Map<String, String> release = Release.parse(
                new String(listing.read.get(listing.home + "release"), StandardCharsets.UTF_8).lines().toList());
        if (!release.containsKey("JAVA_VERSION")) {
            throw new BundleException(what + ": its release file gives no JAVA_VERSION");
        }
        String library = listing.library();
        BinaryInfo binary = BinaryInfo.read(what + ": " + library, listing.read.get(library));
        return new JavaRuntime(archive.toAbsolutePath(), release, null, binary, Optional.empty());
    }

    /**
     * Unpacks the runtime of {@code archive} to {@code target} (which must not exist): its files
     * with their modes (no special bits) and modification times, its directories, its links.
     */
    static void unpack(Path archive, Path target, String what) {
        unpack(archive, target, what, Holds.RUNTIME);
    }

    /** The same for what {@code holds} names: the runtime's home, or the directory of the jmods. */
    static void unpack(Path archive, Path target, String what, Holds holds) {
        Listing first = list(archive, what, null, holds);
        Unpacking into = new Unpacking(target, first.home);
        Listing second = list(archive, what, into, holds);
        into.finish(second, what);
    }

    /** The jmods of {@code archive}, read without writing anything: their names and java.base.jmod's bytes. */
    record JmodsListing(Set<String> modules, byte[] javaBase) {}

    static JmodsListing readJmods(Path archive, String what) {
        Listing listing = list(archive, what, null, Holds.JMODS);
        Set<String> modules = new TreeSet<>();
        for (Entry e : listing.entries.values()) {
            String rest = e.name().startsWith(listing.home) ? e.name().substring(listing.home.length()) : "";
            if (e.type() == '0' && !rest.contains("/") && rest.endsWith(".jmod")) {
                modules.add(rest.substring(0, rest.length() - ".jmod".length()));
            }
        }
        return new JmodsListing(modules, listing.read.get(listing.home + JAVA_BASE_JMOD));
    }

    /** One entry as the archive gives it. */
    private record Entry(String name, char type, long size, int mode, FileTime time, String link) {
        boolean isDirectory() {
            return type == '5';
        }

        boolean isLink() {
            return type == '2';
        }
    }

    /** What a pass found: every entry by name, the files it kept in memory, the runtime's home. */
    private static final class Listing {
        final Map<String, Entry> entries = new LinkedHashMap<>();
        final Map<String, byte[]> read = new HashMap<>();
        String home;

        /** The launcher library the launcher would load, below the home. */
        String library() {
            for (String l : JavaRuntime.MACOS_LAUNCHER_LIBRARIES) {
                Entry e = entries.get(home + l);
                if (e != null && e.type() == '0') {
                    return home + l;
                }
            }
            throw new IllegalStateException("no launcher library in " + home);
        }
    }

    /**
     * Reads every entry of the archive, refusing the first that breaks a rule; with
     * {@code into}, the runtime's entries are unpacked there as they are read.
     */
    private static Listing list(Path archive, String what, Unpacking into, Holds holds) {
        Listing listing = new Listing();
        long total = 0;
        long kept = 0;
        try (InputStream in = new BufferedInputStream(new GZIPInputStream(Files.newInputStream(archive), 1 << 16), 1 << 16)) {
            Map<String, String> pax = new HashMap<>();
            String longName = null;
            String longLink = null;
            byte[] header = new byte[BLOCK];
            while (true) {
                if (!readBlock(in, header)) {
                    throw new BundleException(what + ": the archive ends without its end blocks");
                }
                if (isZero(header)) {
                    break;
                }
                checkSum(header, what);
                char type = (char) (header[156] & 0xff);
                long size = number(header, 124, 12, what);
                if (size < 0 || size > MAX_TOTAL_BYTES) {
                    throw new BundleException(what + ": an entry of " + size + " bytes");
                }
                if (type == 'x' || type == 'g' || type == 'L' || type == 'K') {
                    if (size > MAX_HEADER_BYTES) {
                        throw new BundleException(what + ": an extended header of " + size + " bytes");
                    }
                    byte[] data = readData(in, size, what);
                    if (type == 'x') {
                        pax = paxRecords(data, what);
                    } else if (type == 'L') {
                        longName = cString(data, 0, data.length);
                    } else if (type == 'K') {
                        longLink = cString(data, 0, data.length);
                    }
                    // A global header ('g') sets nothing a runtime needs.
                    continue;
                }
                String name = pax.getOrDefault("path", longName != null ? longName : ustarName(header));
                String link = pax.getOrDefault("linkpath", longLink != null ? longLink : cString(header, 157, 100));
                if (pax.containsKey("size")) {
                    size = paxNumber(pax.get("size"), what);
                }
                FileTime time = FileTime.fromMillis(1000 * number(header, 136, 12, what));
                if (pax.containsKey("mtime")) {
                    time = paxTime(pax.get("mtime"), what);
                }
                int mode = (int) number(header, 100, 8, what) & 0777;
                pax = new HashMap<>();
                longName = null;
                longLink = null;

                if (listing.entries.size() >= MAX_ENTRIES) {
                    throw new BundleException(what + ": more than " + MAX_ENTRIES + " entries");
                }
                if (type == '\0') {
                    type = '0';
                }
                Entry e = new Entry(entryName(name, what), type, type == '0' ? size : 0, mode, time, link);
                checkEntry(e, listing, what);
                total += e.size();
                if (total > MAX_TOTAL_BYTES) {
                    throw new BundleException(what + ": more than " + MAX_TOTAL_BYTES + " bytes unpacked");
                }
                Path place = into == null ? null : into.place(e);
                boolean keep = e.type() == '0' && (holds == Holds.RUNTIME ? wanted(e.name()) : isJavaBase(e.name()));
                if (keep) {
                    kept += e.size();
                    if (kept > MAX_READ_BYTES) {
                        throw new BundleException(what + ": more than " + MAX_READ_BYTES
                                + " bytes of release files and launcher libraries");
                    }
                    byte[] data = readData(in, e.size(), what);
                    listing.read.put(e.name(), data);
                    if (place != null) {
                        into.file(e, place, new java.io.ByteArrayInputStream(data));
                    }
                } else if (place != null && e.type() == '0') {
                    into.file(e, place, in);
                    skipPadding(in, e.size());
                } else {
                    skip(in, e.type() == '0' ? e.size() : size);
                }
                if (place != null && e.isDirectory()) {
                    into.directory(e, place);
                }
                listing.entries.put(e.name(), e);
            }
        } catch (EOFException e) {
            throw new BundleException(what + ": the archive is cut short");
        } catch (IOException e) {
            throw new BundleException(what + ": cannot read the archive: " + FileOps.reason(e));
        }
        listing.home = holds == Holds.RUNTIME ? home(listing, what) : jmodsHome(listing, what);
        checkLinks(listing, what);
        return listing;
    }

    /**
     * The files read into memory: a release file and a launcher library of a home no deeper than
     * a runtime's home can be.
     */
    private static boolean wanted(String name) {
        if (name.equals("release") || name.endsWith("/release")) {
            return depth(name.substring(0, name.length() - "release".length())) <= MAX_HOME_DEPTH;
        }
        return JavaRuntime.MACOS_LAUNCHER_LIBRARIES.stream().anyMatch(l -> (name.equals(l) || name.endsWith("/" + l))
                && depth(name.substring(0, name.length() - l.length())) <= MAX_HOME_DEPTH);
    }

    private static boolean isJavaBase(String name) {
        return (name.equals(JAVA_BASE_JMOD) || name.endsWith("/" + JAVA_BASE_JMOD))
                && depth(name.substring(0, name.length() - JAVA_BASE_JMOD.length())) <= MAX_JMODS_DEPTH;
    }

    /** The one directory of a depth of at most four that holds java.base.jmod ("jmods/", or "" for the top). */
    private static String jmodsHome(Listing listing, String what) {
        Set<String> dirs = new TreeSet<>();
        for (String name : listing.read.keySet()) {
            dirs.add(name.substring(0, name.length() - JAVA_BASE_JMOD.length()));
        }
        if (dirs.isEmpty()) {
            throw new BundleException(what + ": holds no " + JAVA_BASE_JMOD + " (a jmods directory, at most "
                    + MAX_JMODS_DEPTH + " directories deep)");
        }
        if (dirs.size() > 1) {
            throw new BundleException(what + ": holds more than one jmods directory: " + String.join(", ", dirs));
        }
        return dirs.iterator().next();
    }

    /** How many directories deep a home of that name ("X.jdk/Contents/Home/") lies. */
    private static long depth(String home) {
        return home.chars().filter(c -> c == '/').count();
    }

    /**
     * The runtime's home, "X.jdk/Contents/Home/" or "X/" (or "" for the archive's top): the one
     * directory of a depth of at most three holding a release file and a launcher library.
     */
    private static String home(Listing listing, String what) {
        Set<String> homes = new TreeSet<>();
        for (String name : listing.read.keySet()) {
            if (!name.equals("release") && !name.endsWith("/release")) {
                continue;
            }
            String dir = name.substring(0, name.length() - "release".length());
            if (depth(dir) > MAX_HOME_DEPTH) {
                continue;
            }
            boolean library = JavaRuntime.MACOS_LAUNCHER_LIBRARIES.stream()
                    .anyMatch(l -> listing.entries.containsKey(dir + l) && listing.entries.get(dir + l).type() == '0');
            if (library) {
                homes.add(dir);
            }
        }
        if (homes.isEmpty()) {
            throw new BundleException(what + ": holds no macOS Java runtime (a directory such as"
                    + " jdk-N.jdk/Contents/Home with a release file and "
                    + String.join(" or ", JavaRuntime.MACOS_LAUNCHER_LIBRARIES) + ")");
        }
        if (homes.size() > 1) {
            throw new BundleException(what + ": holds more than one runtime: " + String.join(", ", homes));
        }
        return homes.iterator().next();
    }

    /** An entry's name, relative and without "." parts; refused when it could lead out. */
    private static String entryName(String raw, String what) {
        if (raw.isEmpty() || raw.indexOf('\0') >= 0) {
            throw new BundleException(what + ": an entry without a name");
        }
        if (raw.getBytes(StandardCharsets.UTF_8).length > MAX_NAME_BYTES) {
            throw new BundleException(what + ": an entry name longer than " + MAX_NAME_BYTES + " bytes");
        }
        if (raw.startsWith("/")) {
            throw new BundleException(what + ": the entry " + raw + " has an absolute name");
        }
        List<String> parts = new ArrayList<>();
        for (String part : raw.split("/")) {
            if (part.equals("..")) {
                throw new BundleException(what + ": the entry " + raw + " leads out of the archive (..)");
            }
            if (!part.isEmpty() && !part.equals(".")) {
                parts.add(part);
            }
        }
        if (parts.isEmpty()) {
            return "";
        }
        return String.join("/", parts);
    }

    /** The kinds of entry a runtime has, each name once, none inside a link. */
    private static void checkEntry(Entry e, Listing listing, String what) {
        if (e.type() != '0' && e.type() != '5' && e.type() != '2') {
            String kind = switch (e.type()) {
                case '1' -> "a hard link";
                case '3', '4' -> "a device";
                case '6' -> "a FIFO";
                default -> "an entry of type '" + e.type() + "'";
            };
            throw new BundleException(what + ": " + e.name() + " is " + kind
                    + ": a runtime holds files, directories and links only");
        }
        if (e.name().isEmpty()) {
            if (e.isDirectory()) {
                return;
            }
            throw new BundleException(what + ": an entry without a name");
        }
        Entry before = listing.entries.get(e.name());
        if (before != null && !(before.isDirectory() && e.isDirectory())) {
            throw new BundleException(what + ": " + e.name() + " is in the archive twice");
        }
        for (int at = e.name().indexOf('/'); at >= 0; at = e.name().indexOf('/', at + 1)) {
            Entry parent = listing.entries.get(e.name().substring(0, at));
            if (parent != null && !parent.isDirectory()) {
                throw new BundleException(what + ": " + e.name() + " lies inside " + parent.name()
                        + ", which is not a directory");
            }
        }
        if (e.isLink()) {
            if (e.link().isEmpty()) {
                throw new BundleException(what + ": the link " + e.name() + " has no target");
            }
            if (e.link().getBytes(StandardCharsets.UTF_8).length > MAX_LINK_BYTES) {
                throw new BundleException(what + ": the link " + e.name() + " has a target of more than "
                        + MAX_LINK_BYTES + " bytes, which a Mac cannot hold");
            }
            if (e.link().startsWith("/")) {
                throw new BundleException(what + ": the link " + e.name() + " -> " + e.link()
                        + " is absolute: it would lead into the machine it is unpacked on");
            }
        }
    }

    /**
     * Every link of the runtime leads, step by step, to a place inside it, through no other link
     * (whose own target would decide where ".." goes); links elsewhere in the archive are not
     * unpacked and need only stay inside the archive.
     */
    private static void checkLinks(Listing listing, String what) {
        Set<String> links = new HashSet<>();
        listing.entries.values().stream().filter(Entry::isLink).forEach(e -> links.add(e.name()));
        for (String name : listing.entries.keySet()) {
            for (int at = name.indexOf('/'); at >= 0; at = name.indexOf('/', at + 1)) {
                if (links.contains(name.substring(0, at))) {
                    throw new BundleException(what + ": " + name + " lies inside the link " + name.substring(0, at));
                }
            }
        }
        for (Entry e : listing.entries.values()) {
            if (!e.isLink()) {
                continue;
            }
            boolean inRuntime = e.name().startsWith(listing.home);
            String root = inRuntime ? listing.home : "";
            List<String> at = new ArrayList<>(List.of(e.name().substring(root.length()).split("/")));
            at.remove(at.size() - 1);
            String[] steps = e.link().split("/");
            for (int i = 0; i < steps.length; i++) {
                String step = steps[i];
                if (step.isEmpty() || step.equals(".")) {
                    continue;
                }
                if (step.equals("..")) {
                    if (at.isEmpty()) {
                        throw new BundleException(what + ": the link " + e.name() + " -> " + e.link()
                                + " leads outside the " + (inRuntime ? "runtime" : "archive"));
                    }
                    at.remove(at.size() - 1);
                    continue;
                }
                at.add(step);
                Entry through = listing.entries.get(root + String.join("/", at));
                if (inRuntime && i < steps.length - 1 && through != null && through.isLink()) {
                    throw new BundleException(what + ": the link " + e.name() + " -> " + e.link()
                            + " leads through the link " + through.name());
                }
            }
        }
    }

    /**
     * The runtime's entries, written below the target as the second pass reads them; the links
     * are made last, so nothing is ever written through one.
     */
    private static final class Unpacking {
        final Path target;
        /** The home the first pass found, which the second must find again. */
        final String home;
        final List<Entry> directories = new ArrayList<>();

        Unpacking(Path target, String home) {
            this.target = target;
            this.home = home;
        }

        /** The entry's place below the target, or null for an entry outside the runtime. */
        Path place(Entry e) {
            if (!e.name().startsWith(home) || e.name().length() == home.length()) {
                return null;
            }
            return target.resolve(e.name().substring(home.length()));
        }

        void file(Entry e, Path place, InputStream in) throws IOException {
            makeParents(place);
            try (OutputStream out = Files.newOutputStream(place, StandardOpenOption.CREATE_NEW,
                    StandardOpenOption.WRITE, LinkOption.NOFOLLOW_LINKS)) {
                copy(in, out, e.size());
            }
            Files.setPosixFilePermissions(place, permissions(e.mode()));
            Files.setLastModifiedTime(place, e.time());
        }

        void directory(Entry e, Path place) throws IOException {
            if (!Files.isDirectory(place, LinkOption.NOFOLLOW_LINKS)) {
                Files.createDirectories(place);
            }
            directories.add(e);
        }

        private void makeParents(Path file) throws IOException {
            Path parent = file.getParent();
            if (!Files.isDirectory(parent, LinkOption.NOFOLLOW_LINKS)) {
                Files.createDirectories(parent);
            }
        }

        /** The links and the directories' modes and times, once every file is in place. */
        void finish(Listing listing, String what) {
            if (!home.equals(listing.home)) {
                throw new BundleException(what + ": the archive changed while it was unpacked");
            }
            try {
                if (!Files.isDirectory(target, LinkOption.NOFOLLOW_LINKS)) {
                    Files.createDirectories(target);
                }
                for (Entry e : listing.entries.values()) {
                    Path place = place(e);
                    if (e.isLink() && place != null) {
                        makeParents(place);
                        Files.createSymbolicLink(place, Path.of(e.link()));
                    }
                }
                List<Entry> dirs = new ArrayList<>(directories);
                dirs.sort(Comparator.comparing((Entry d) -> d.name().length()).reversed());
                for (Entry d : dirs) {
                    Path place = place(d);
                    Files.setPosixFilePermissions(place, permissions(d.mode() | 0700));
                    Files.setLastModifiedTime(place, d.time());
                }
            } catch (IOException e) {
                throw new BundleException(what + ": cannot unpack it to " + target + ": " + FileOps.reason(e));
            }
        }
    }

    private static Set<PosixFilePermission> permissions(int mode) {
        Set<PosixFilePermission> p = new HashSet<>();
        PosixFilePermission[] all = {PosixFilePermission.OTHERS_EXECUTE, PosixFilePermission.OTHERS_WRITE,
            PosixFilePermission.OTHERS_READ, PosixFilePermission.GROUP_EXECUTE, PosixFilePermission.GROUP_WRITE,
            PosixFilePermission.GROUP_READ, PosixFilePermission.OWNER_EXECUTE, PosixFilePermission.OWNER_WRITE,
            PosixFilePermission.OWNER_READ};
        for (int i = 0; i < all.length; i++) {
            if ((mode & (1 << i)) != 0) {
                p.add(all[i]);
            }
        }
        p.add(PosixFilePermission.OWNER_READ);
        p.add(PosixFilePermission.OWNER_WRITE);
        return p;
    }

    // --- The tar format --------------------------------------------------------------------------

    private static boolean readBlock(InputStream in, byte[] block) throws IOException {
        int n = in.readNBytes(block, 0, BLOCK);
        if (n == 0) {
            return false;
        }
        if (n < BLOCK) {
            throw new EOFException();
        }
        return true;
    }

    private static boolean isZero(byte[] block) {
        for (byte b : block) {
            if (b != 0) {
                return false;
            }
        }
        return true;
    }

    private static void checkSum(byte[] header, String what) {
        long sum = 0;
        for (int i = 0; i < BLOCK; i++) {
            sum += (i >= 148 && i < 156) ? ' ' : (header[i] & 0xff);
        }
        if (sum != number(header, 148, 8, what)) {
            throw new BundleException(what + ": not a tar archive inside the gzip file (a header's checksum is wrong)");
        }
    }

    /** An octal field, or a GNU base-256 one (its first byte's high bit set). */
    private static long number(byte[] h, int at, int length, String what) {
        if ((h[at] & 0x80) != 0) {
            long v = h[at] & 0x7f;
            for (int i = at + 1; i < at + length; i++) {
                if (v > (Long.MAX_VALUE >> 8)) {
                    throw new BundleException(what + ": a header number out of range");
                }
                v = (v << 8) | (h[i] & 0xff);
            }
            return v;
        }
        long v = 0;
        int i = at;
        while (i < at + length && (h[i] == ' ' || h[i] == 0)) {
            i++;
        }
        for (; i < at + length && h[i] >= '0' && h[i] <= '7'; i++) {
            if (v > (Long.MAX_VALUE >> 3)) {
                throw new BundleException(what + ": a header number out of range");
            }
            v = v * 8 + (h[i] - '0');
        }
        return v;
    }

    private static String cString(byte[] b, int at, int length) {
        int end = at;
        while (end < at + length && b[end] != 0) {
            end++;
        }
        return new String(b, at, end - at, StandardCharsets.UTF_8);
    }

    /** The ustar name: its prefix field, a "/", its name field (a GNU header has no prefix). */
    private static String ustarName(byte[] h) {
        String name = cString(h, 0, 100);
        boolean ustar = cString(h, 257, 6).equals("ustar") && h[263] == '0' && h[264] == '0';
        String prefix = ustar ? cString(h, 345, 155) : "";
        return prefix.isEmpty() ? name : prefix + "/" + name;
    }

    /** The records of a pax header, "LENGTH KEY=VALUE\n" each. */
    private static Map<String, String> paxRecords(byte[] data, String what) {
        Map<String, String> records = new HashMap<>();
        int at = 0;
        while (at < data.length) {
            int space = at;
            while (space < data.length && data[space] != ' ') {
                space++;
            }
            int length;
            try {
                length = Integer.parseInt(new String(data, at, space - at, StandardCharsets.US_ASCII));
            } catch (NumberFormatException e) {
                throw new BundleException(what + ": a malformed extended header");
            }
            if (length <= space - at + 1 || at + length > data.length || data[at + length - 1] != '\n') {
                throw new BundleException(what + ": a malformed extended header");
            }
            String record = new String(data, space + 1, at + length - space - 2, StandardCharsets.UTF_8);
            int eq = record.indexOf('=');
            if (eq <= 0) {
                throw new BundleException(what + ": a malformed extended header");
            }
            records.put(record.substring(0, eq), record.substring(eq + 1));
            at += length;
        }
        return records;
    }

    private static long paxNumber(String value, String what) {
        try {
            return Long.parseLong(value);
        } catch (NumberFormatException e) {
            throw new BundleException(what + ": an extended header's size is " + value);
        }
    }

    private static FileTime paxTime(String value, String what) {
        try {
            java.math.BigDecimal seconds = new java.math.BigDecimal(value);
            return FileTime.from(java.time.Instant.ofEpochSecond(seconds.longValue(),
                    seconds.remainder(java.math.BigDecimal.ONE).movePointRight(9).intValue()));
        } catch (NumberFormatException | ArithmeticException | java.time.DateTimeException e) {
            throw new BundleException(what + ": an extended header's time is " + value);
        }
    }

    private static byte[] readData(InputStream in, long size, String what) throws IOException {
        byte[] data = in.readNBytes((int) size);
        if (data.length < size) {
            throw new EOFException();
        }
        skipPadding(in, size);
        return data;
    }

    private static void skip(InputStream in, long size) throws IOException {
        long left = size;
        while (left > 0) {
            long n = in.skip(left);
            if (n <= 0) {
                if (in.read() < 0) {
                    throw new EOFException();
                }
                n = 1;
            }
            left -= n;
        }
        skipPadding(in, size);
    }

    /** The data's last block's padding to 512 bytes. */
    private static void skipPadding(InputStream in, long size) throws IOException {
        long pad = (BLOCK - size % BLOCK) % BLOCK;
        if (in.readNBytes((int) pad).length < pad) {
            throw new EOFException();
        }
    }

    private static void copy(InputStream in, OutputStream out, long size) throws IOException {
        byte[] buffer = new byte[1 << 16];
        long left = size;
        while (left > 0) {
            int n = in.read(buffer, 0, (int) Math.min(buffer.length, left));
            if (n < 0) {
                throw new EOFException();
            }
            out.write(buffer, 0, n);
            left -= n;
        }
    }

}
