// An ISO 9660 file system with Rock Ridge extensions, laid out whole before a byte is written
// and then written in one pass, the same bytes for the same tree.
package vornalix.bundle.dmg;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.text.Normalizer;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import vornalix.bundle.base.BundleException;

/**
 * The volume's root holds {@code top}'s children. ISO names are 8.3 d-characters, made unique
 * in each directory; the real names, modes, links and times are Rock Ridge's. Directories
 * nest as deep as the tree does, as ISO 9660:1999 allows: the readers of Rock Ridge volumes
 * walk directories, not the path table, and the relocation of directories below the eighth
 * level, which the 1988 standard asked for, is followed by some of them only. Sectors: 16
 * system sectors of zeros, the primary volume descriptor, the terminator, the two path tables,
 * each directory followed by its records' continuation areas, the files.
 */
public final class IsoImage {
    static final int SECTOR = 2048;
    private static final int FIRST_PATH_TABLE = 18;

    /** A directory of the image, in its place in the ISO hierarchy. */
    private static final class Dir {
        final ImageTree.Node node;
        final Dir parent;
        final long serial;
        final String isoName;
        final IsoNames names = new IsoNames();
        final List<Record> records = new ArrayList<>();
        int number;
        long sector;
        int sectors;
        /** Where the continuation areas of its records begin, right after its records, and their sectors. */
        long continuationSector;
        int continuationSectors;

        Dir(ImageTree.Node node, Dir parent, long serial, String isoName) {
            this.node = node;
            this.parent = parent == null ? this : parent;
            this.serial = serial;
            this.isoName = isoName;
        }
    }

    private enum Role { SELF, PARENT, CHILD }

    /** One directory record: {@code dir} is the directory it stands for, when it is one. */
    private static final class Record {
        final Role role;
        final ImageTree.Node node;
        final Dir dir;
        final String isoName;
        final long serial;
        long fileSector;
        /** The entries kept in the record and those in continuation areas, one list per area. */
        List<byte[]> inline;
        List<List<byte[]>> continued;
        /** Each continuation area's sector, offset and length. */
        List<long[]> areas;

        Record(Role role, ImageTree.Node node, Dir dir, String isoName, long serial) {
            this.role = role;
            this.node = node;
            this.dir = dir;
            this.isoName = isoName;
            this.serial = serial;
        }
    }

    private final String volumeName;
    private final long volumeSeconds;
    /** In the order of the path table, which numbers them: by level, then parent, then name. */
    private final List<Dir> dirs = new ArrayList<>();
    private final List<Record> files = new ArrayList<>();
    private long nextSerial = 1;
    private Dir root;
    private int pathTableSize;
    private int pathTableSectors;
    private long totalSectors;

    private IsoImage(String volumeName, long volumeSeconds) {
        this.volumeName = volumeName;
        this.volumeSeconds = volumeSeconds;
    }

    /**
     * The image of {@code top} (a directory: its name is not used) with the volume name
     * {@code volumeName}; its dates are the newest modification time in the tree.
     */
    static IsoImage of(ImageTree.Node top, String volumeName) {
        IsoImage image = new IsoImage(volumeName, top.newest());
        image.layOut(top);
        return image;
    }

    /** The image's size in bytes. */
    long size() {
        return totalSectors * SECTOR;
    }

    // --- Layout -------------------------------------------------------------------------------

    private void layOut(ImageTree.Node top) {
        root = new Dir(top, null, nextSerial++, "\0");
        fill(root);
        List<Dir> order = new ArrayList<>(List.of(root));
        for (int i = 0; i < order.size(); i++) {
            Dir d = order.get(i);
            d.number = i + 1;
            d.records.sort((a, b) -> IsoNames.compare(a.isoName, b.isoName));
            for (Record r : d.records) {
                if (r.role == Role.CHILD && r.dir != null) {
                    order.add(r.dir);
                }
            }
            d.records.add(0, new Record(Role.SELF, d.node, d, "\0", d.serial));
            d.records.add(1, new Record(Role.PARENT, d.parent.node, d.parent, "\1", d.parent.serial));
        }
        if (order.size() > 0xffff) {
            throw new BundleException("cannot make the disk image: more than 65535 directories");
        }
        dirs.addAll(order);
        // Sizes first, then places: the entries that hold places have fixed sizes.
        for (int pass = 0; pass < 2; pass++) {
            for (Dir d : dirs) {
                for (Record r : d.records) {
                    split(r, systemUse(d, r));
                }
            }
            place();
        }
    }

    /** The records of a directory's children, its subdirectories filled in turn. */
    private void fill(Dir d) {
        for (ImageTree.Node c : d.node.children()) {
            if (c.kind() != ImageTree.Kind.DIRECTORY) {
                Record r = new Record(Role.CHILD, c, null, d.names.file(c.name()), nextSerial++);
                d.records.add(r);
                if (c.kind() == ImageTree.Kind.FILE) {
                    files.add(r);
                }
            } else {
                Dir sub = new Dir(c, d, nextSerial++, d.names.directory(c.name()));
                d.records.add(new Record(Role.CHILD, c, sub, sub.isoName, sub.serial));
                fill(sub);
            }
        }
    }

    /** The Rock Ridge entries of a record, in the order they are written. */
    private List<byte[]> systemUse(Dir d, Record r) {
        List<byte[]> e = new ArrayList<>();
        ImageTree.Node n = r.node;
        if (r.role == Role.SELF && d == root) {
            e.add(RockRidge.sp());
        }
        e.add(RockRidge.px(n.typedMode(), links(r), r.serial));
        e.add(RockRidge.tf(n.seconds()));
        if (r.role == Role.CHILD) {
            e.addAll(RockRidge.nm(n.name()));
        }
        if (n.kind() == ImageTree.Kind.LINK) {
            e.addAll(RockRidge.sl(n.target()));
        }
        if (r.role == Role.SELF && d == root) {
            e.add(RockRidge.er());
        }
        return e;
    }

    /** POSIX's link count: a directory's "." and its entry in its parent, and each subdirectory's "..". */
    private int links(Record r) {
        if (r.node.kind() != ImageTree.Kind.DIRECTORY) {
            return 1;
        }
        int subdirs = 0;
        for (ImageTree.Node c : r.node.children()) {
            subdirs += c.kind() == ImageTree.Kind.DIRECTORY ? 1 : 0;
        }
        return 2 + subdirs;
    }

    /** Splits a record's entries between the record and continuation areas. */
    private static void split(Record r, List<byte[]> entries) {
        // A record's length is even, and held in a byte.
        int room = 254 - recordBase(r.isoName);
        int total = 0;
        for (byte[] e : entries) {
            total += e.length;
        }
        r.inline = new ArrayList<>();
        r.continued = new ArrayList<>();
        if (total <= room) {
            r.inline.addAll(entries);
            return;
        }
        int i = 0;
        int used = 0;
        while (i < entries.size() && used + entries.get(i).length <= room - RockRidge.CE_LENGTH) {
            used += entries.get(i).length;
            r.inline.add(entries.get(i++));
        }
        while (i < entries.size()) {
            List<byte[]> area = new ArrayList<>();
            int size = 0;
            int remaining = 0;
            for (int j = i; j < entries.size(); j++) {
                remaining += entries.get(j).length;
            }
            int limit = remaining <= SECTOR ? SECTOR : SECTOR - RockRidge.CE_LENGTH;
            while (i < entries.size() && size + entries.get(i).length <= limit) {
                size += entries.get(i).length;
                area.add(entries.get(i++));
            }
            r.continued.add(area);
        }
    }

    /** The bytes of a record before its system use area: the fixed part, the name and its pad. */
    private static int recordBase(String isoName) {
        int n = isoName.length();
        return 33 + n + (n % 2 == 0 ? 1 : 0);
    }

    private static int recordLength(Record r) {
        int n = recordBase(r.isoName);
        for (byte[] e : r.inline) {
            n += e.length;
        }
        if (!r.continued.isEmpty()) {
            n += RockRidge.CE_LENGTH;
        }
        return n + (n % 2);
    }

    /**
     * Gives every directory, continuation area and file its sectors: each directory's
     * continuation areas right after its records, so that a reader going through the image once
     * has every entry of a directory's records before it meets the directories beneath.
     */
    private void place() {
        pathTableSize = 0;
        for (Dir d : dirs) {
            int n = d == root ? 1 : d.isoName.length();
            pathTableSize += 8 + n + (n % 2);
        }
        pathTableSectors = (pathTableSize + SECTOR - 1) / SECTOR;
        long sector = FIRST_PATH_TABLE + 2L * pathTableSectors;
        for (Dir d : dirs) {
            int used = 0;
            int sectors = 1;
            for (Record r : d.records) {
                int length = recordLength(r);
                if (used + length > SECTOR) {
                    sectors++;
                    used = 0;
                }
                used += length;
            }
            d.sector = sector;
            d.sectors = sectors;
            sector += sectors;
            d.continuationSector = sector;
            int offset = 0;
            long at = sector;
            boolean any = false;
            for (Record r : d.records) {
                r.areas = new ArrayList<>();
                for (int k = 0; k < r.continued.size(); k++) {
                    int length = 0;
                    for (byte[] e : r.continued.get(k)) {
                        length += e.length;
                    }
                    if (k + 1 < r.continued.size()) {
                        length += RockRidge.CE_LENGTH;
                    }
                    if (offset + length > SECTOR) {
                        at++;
                        offset = 0;
                    }
                    r.areas.add(new long[] {at, offset, length});
                    offset += length;
                    any = true;
                }
            }
            d.continuationSectors = any ? (int) (at - sector + 1) : 0;
            sector += d.continuationSectors;
        }
        for (Record f : files) {
            long size = f.node.size();
            f.fileSector = size == 0 ? 0 : sector;
            sector += (size + SECTOR - 1) / SECTOR;
        }
        totalSectors = sector;
    }

    // --- Writing ------------------------------------------------------------------------------

    /** Writes the image. */
    public void write(OutputStream out) throws IOException {
        out.write(new byte[16 * SECTOR]);
        out.write(primaryDescriptor());
        byte[] terminator = new byte[SECTOR];
        terminator[0] = (byte) 255;
        System.arraycopy("CD001".getBytes(StandardCharsets.US_ASCII), 0, terminator, 1, 5);
        terminator[6] = 1;
        out.write(terminator);
        out.write(pathTable(false));
        out.write(pathTable(true));
        for (Dir d : dirs) {
            out.write(directory(d));
            out.write(continuations(d));
        }
        byte[] buffer = new byte[1 << 16];
        for (Record f : files) {
            long size = f.node.size();
            long copied = 0;
            if (size > 0) {
                try (InputStream in = Files.newInputStream(f.node.source(), LinkOption.NOFOLLOW_LINKS)) {
                    int n;
                    while (copied < size && (n = in.read(buffer, 0, (int) Math.min(buffer.length, size - copied))) > 0) {
                        out.write(buffer, 0, n);
                        copied += n;
                    }
                    if (copied < size || in.read() >= 0) {
                        throw new BundleException(f.node.source() + " changed while the disk image was made");
                    }
                }
                int pad = (int) ((SECTOR - size % SECTOR) % SECTOR);
                out.write(new byte[pad]);
            }
        }
    }

    private byte[] primaryDescriptor() {
        byte[] s = new byte[SECTOR];
        s[0] = 1;
        System.arraycopy("CD001".getBytes(StandardCharsets.US_ASCII), 0, s, 1, 5);
        s[6] = 1;
        fill(s, 8, 32, "");
        fill(s, 40, 32, volumeId(volumeName));
        both32(s, 80, totalSectors);
        both16(s, 120, 1);
        both16(s, 124, 1);
        both16(s, 128, SECTOR);
        both32(s, 132, pathTableSize);
        le32(s, 140, FIRST_PATH_TABLE);
        be32(s, 148, FIRST_PATH_TABLE + pathTableSectors);
        Dir root = dirs.get(0);
        byte[] rootRecord = record(root.sector, root.sectors * (long) SECTOR, root.node.seconds(), 2, "\0",
                List.of(), null);
        System.arraycopy(rootRecord, 0, s, 156, rootRecord.length);
        fill(s, 190, 128, "");
        fill(s, 318, 128, "");
        fill(s, 446, 128, "");
        fill(s, 574, 128, "");
        fill(s, 702, 37, "");
        fill(s, 739, 37, "");
        fill(s, 776, 37, "");
        byte[] date = IsoTime.descriptorDate(volumeSeconds);
        System.arraycopy(date, 0, s, 813, 17);
        System.arraycopy(date, 0, s, 830, 17);
        System.arraycopy(IsoTime.unset(), 0, s, 847, 17);
        System.arraycopy(IsoTime.unset(), 0, s, 864, 17);
        s[881] = 1;
        return s;
    }

    /**
     * The name a Mac shows for the volume, which the primary descriptor holds in 32 ASCII
     * characters: printable ASCII as given, a letter with accents as the letter alone, anything
     * else as '_'.
     */
    public static String volumeId(String name) {
        StringBuilder b = new StringBuilder();
        // Decomposed, an accented letter is the letter and its combining marks.
        Normalizer.normalize(name, Normalizer.Form.NFD).codePoints()
                .filter(c -> Character.getType(c) != Character.NON_SPACING_MARK)
                .forEach(c -> b.append(c >= 0x20 && c < 0x7f ? (char) c : '_'));
        return b.length() > 32 ? b.substring(0, 32) : b.toString();
    }

    private byte[] pathTable(boolean bigEndian) {
        byte[] t = new byte[pathTableSectors * SECTOR];
        int at = 0;
        for (Dir d : dirs) {
            byte[] name = d == root ? new byte[1] : d.isoName.getBytes(StandardCharsets.US_ASCII);
            t[at] = (byte) name.length;
            if (bigEndian) {
                be32(t, at + 2, d.sector);
                t[at + 6] = (byte) (d.parent.number >> 8);
                t[at + 7] = (byte) d.parent.number;
            } else {
                le32(t, at + 2, d.sector);
                t[at + 6] = (byte) d.parent.number;
                t[at + 7] = (byte) (d.parent.number >> 8);
            }
            System.arraycopy(name, 0, t, at + 8, name.length);
            at += 8 + name.length + (name.length % 2);
        }
        return t;
    }

    private byte[] directory(Dir d) {
        byte[] data = new byte[d.sectors * SECTOR];
        int at = 0;
        for (Record r : d.records) {
            byte[] ce = r.continued.isEmpty() ? null
                    : RockRidge.ce(r.areas.get(0)[0], (int) r.areas.get(0)[1], (int) r.areas.get(0)[2]);
            long sector;
            long length;
            int flags;
            if (r.dir != null) {
                Dir target = r.dir;
                sector = target.sector;
                length = target.sectors * (long) SECTOR;
                flags = 2;
            } else {
                sector = r.fileSector;
                length = r.node.kind() == ImageTree.Kind.FILE ? r.node.size() : 0;
                flags = 0;
            }
            byte[] rec = record(sector, length, r.node.seconds(), flags, r.isoName, r.inline, ce);
            if (rec.length != recordLength(r)) {
                throw new IllegalStateException("record size changed between layout and writing");
            }
            if (at + rec.length > SECTOR * ((at / SECTOR) + 1)) {
                at = SECTOR * (at / SECTOR + 1);
            }
            System.arraycopy(rec, 0, data, at, rec.length);
            at += rec.length;
        }
        return data;
    }

    /** The continuation areas of a directory's records. */
    private static byte[] continuations(Dir d) {
        byte[] data = new byte[d.continuationSectors * SECTOR];
        for (Record r : d.records) {
            for (int k = 0; k < r.continued.size(); k++) {
                long[] area = r.areas.get(k);
                int at = (int) ((area[0] - d.continuationSector) * SECTOR + area[1]);
                for (byte[] e : r.continued.get(k)) {
                    System.arraycopy(e, 0, data, at, e.length);
                    at += e.length;
                }
                if (k + 1 < r.continued.size()) {
                    long[] next = r.areas.get(k + 1);
                    byte[] ce = RockRidge.ce(next[0], (int) next[1], (int) next[2]);
                    System.arraycopy(ce, 0, data, at, ce.length);
                }
            }
        }
        return data;
    }

    private static byte[] record(long sector, long length, long seconds, int flags, String isoName,
                                 List<byte[]> systemUse, byte[] ce) {
        ByteArrayOutputStream b = new ByteArrayOutputStream();
        byte[] name = isoName.getBytes(StandardCharsets.ISO_8859_1);
        b.write(0);
        b.write(0);
        RockRidge.both32(b, (int) sector);
        RockRidge.both32(b, (int) length);
        b.writeBytes(IsoTime.recordDate(seconds));
        b.write(flags);
        b.write(0);
        b.write(0);
        b.writeBytes(new byte[] {1, 0, 0, 1});
        b.write(name.length);
        b.writeBytes(name);
        if (name.length % 2 == 0) {
            b.write(0);
        }
        systemUse.forEach(b::writeBytes);
        if (ce != null) {
            b.writeBytes(ce);
        }
        if (b.size() % 2 == 1) {
            b.write(0);
        }
        byte[] r = b.toByteArray();
        r[0] = (byte) r.length;
        return r;
    }

    private static void fill(byte[] s, int at, int length, String text) {
        for (int i = 0; i < length; i++) {
            s[at + i] = (byte) (i < text.length() ? text.charAt(i) : ' ');
        }
    }

    private static void both16(byte[] s, int at, int v) {
        s[at] = (byte) v;
        s[at + 1] = (byte) (v >> 8);
        s[at + 2] = (byte) (v >> 8);
        s[at + 3] = (byte) v;
    }

    private static void both32(byte[] s, int at, long v) {
        le32(s, at, v);
        be32(s, at + 4, v);
    }

    private static void le32(byte[] s, int at, long v) {
        for (int i = 0; i < 4; i++) {
            s[at + i] = (byte) (v >> (8 * i));
        }
    }

    private static void be32(byte[] s, int at, long v) {
        for (int i = 0; i < 4; i++) {
            s[at + i] = (byte) (v >> (24 - 8 * i));
        }
    }

    /** ISO names of one directory: d-characters, 8.3, each once. */
    static final class IsoNames {
        private final Set<String> taken = new HashSet<>();

        String directory(String name) {
            return unique(dChars(name), "", false);
        }

        String file(String name) {
            int dot = name.lastIndexOf('.');
            String base = dot > 0 ? name.substring(0, dot) : name;
            String ext = dot > 0 ? name.substring(dot + 1) : "";
            return unique(dChars(base), dChars(ext), true);
        }

        private String unique(String base, String ext, boolean file) {
            String b = base.isEmpty() ? "_" : base;
            String e = ext.length() > 3 ? ext.substring(0, 3) : ext;
            String name = b.length() > 8 ? b.substring(0, 8) : b;
            for (int n = 1; !taken.add(name + "." + e); n++) {
                String suffix = Integer.toString(n);
                name = (b.length() > 8 - suffix.length() ? b.substring(0, 8 - suffix.length()) : b) + suffix;
            }
            return file ? name + "." + e + ";1" : name;
        }

        private static String dChars(String s) {
            StringBuilder b = new StringBuilder();
            for (char c : s.toUpperCase(java.util.Locale.ROOT).toCharArray()) {
                b.append(c >= 'A' && c <= 'Z' || c >= '0' && c <= '9' ? c : '_');
            }
            return b.toString();
        }

        /** The standard's order: the name, then the extension, each padded with spaces. */
        static int compare(String a, String b) {
            String[] pa = parts(a);
            String[] pb = parts(b);
            int c = padded(pa[0], pb[0]);
            return c != 0 ? c : padded(pa[1], pb[1]);
        }

        private static String[] parts(String id) {
            String s = id.endsWith(";1") ? id.substring(0, id.length() - 2) : id;
            int dot = s.indexOf('.');
            return dot < 0 ? new String[] {s, ""} : new String[] {s.substring(0, dot), s.substring(dot + 1)};
        }

        private static int padded(String a, String b) {
            int n = Math.max(a.length(), b.length());
            for (int i = 0; i < n; i++) {
                char x = i < a.length() ? a.charAt(i) : ' ';
                char y = i < b.length() ? b.charAt(i) : ' ';
                if (x != y) {
                    return x - y;
                }
            }
            return 0;
        }
    }
}
