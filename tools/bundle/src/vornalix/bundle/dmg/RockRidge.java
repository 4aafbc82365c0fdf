// The Rock Ridge entries of an ISO 9660 directory record, in the System Use Sharing Protocol's
// form: POSIX modes, real names, symbolic links and times.
package vornalix.bundle.dmg;

import java.io.ByteArrayOutputStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

/**
 * Each method gives the bytes of one entry (or of the entries one long value needs): a
 * two-letter signature, the entry's length and version 1, then its fields. Numbers the
 * protocol records in both byte orders are written little-endian, then big-endian.
 */
final class RockRidge {
    /** The largest entry: its length is one byte. */
    static final int MAX_ENTRY = 255;
    /** The length of a continuation entry, which a directory record keeps room for. */
    static final int CE_LENGTH = 28;
    static final String IDENTIFIER = "RRIP_1991A";
    private static final String DESCRIPTION =
            "THE ROCK RIDGE INTERCHANGE PROTOCOL PROVIDES SUPPORT FOR POSIX FILE SYSTEM SEMANTICS";
    private static final String SOURCE = "PLEASE CONTACT DISC PUBLISHER FOR SPECIFICATION SOURCE.  SEE PUBLISHER "
            + "IDENTIFIER IN PRIMARY VOLUME DESCRIPTOR FOR CONTACT INFORMATION.";

    private RockRidge() {}

    /** The protocol's indicator, first in the root directory's own record. */
    static byte[] sp() {
        return entry("SP", new byte[] {(byte) 0xbe, (byte) 0xef, 0});
    }

    /** The extension reference that names Rock Ridge. */
    static byte[] er() {
        byte[] id = IDENTIFIER.getBytes(StandardCharsets.US_ASCII);
        byte[] description = DESCRIPTION.getBytes(StandardCharsets.US_ASCII);
        byte[] source = SOURCE.getBytes(StandardCharsets.US_ASCII);
        ByteArrayOutputStream b = new ByteArrayOutputStream();
        b.write(id.length);
        b.write(description.length);
        b.write(source.length);
        b.write(1);
        b.writeBytes(id);
        b.writeBytes(description);
        b.writeBytes(source);
        return entry("ER", b.toByteArray());
    }

    /** The POSIX attributes: {@code mode} with its file type bits, owner and group 0, a serial number. */
    static byte[] px(int mode, int links, long serial) {
        ByteArrayOutputStream b = new ByteArrayOutputStream();
        both32(b, mode);
        both32(b, links);
        both32(b, 0);
        both32(b, 0);
        both32(b, (int) serial);
        return entry("PX", b.toByteArray());
    }

    /**
     * The modification time, {@code seconds} since 1970 UTC: the one time a copy keeps, and
     * short, which leaves a name room in the record.
     */
    static byte[] tf(long seconds) {
        ByteArrayOutputStream b = new ByteArrayOutputStream();
        b.write(0x02);
        b.writeBytes(IsoTime.recordDate(seconds));
        return entry("TF", b.toByteArray());
    }

    /** The real name, UTF-8, in as many entries as it needs. */
    static List<byte[]> nm(String name) {
        byte[] bytes = name.getBytes(StandardCharsets.UTF_8);
        int room = MAX_ENTRY - 5;
        List<byte[]> entries = new ArrayList<>();
        for (int at = 0; at < bytes.length || entries.isEmpty(); at += room) {
            int n = Math.min(room, bytes.length - at);
            byte[] body = new byte[1 + n];
            body[0] = (byte) (at + n < bytes.length ? 1 : 0);
            System.arraycopy(bytes, at, body, 1, n);
            entries.add(entry("NM", body));
        }
        return entries;
    }

    /** One component of a link's target: its flags and its bytes (none for the root, "." and ".."). */
    private record Component(int flags, byte[] bytes) {
        boolean isName() {
            return (flags & ~1) == 0;
        }

        byte[] encoded() {
            byte[] c = new byte[2 + bytes.length];
            c[0] = (byte) flags;
            c[1] = (byte) bytes.length;
            System.arraycopy(bytes, 0, c, 2, bytes.length);
            return c;
        }

        /** The first {@code n} bytes of a name, marked as continued in the next component. */
        Component head(int n) {
            return new Component(1, java.util.Arrays.copyOf(bytes, n));
        }

        Component tail(int n) {
            return new Component(flags, java.util.Arrays.copyOfRange(bytes, n, bytes.length));
        }
    }

    /**
     * A symbolic link's target as components (the root, ".", ".." and names), in as many
     * entries as it needs. An entry that continues in the next ends inside a name, which is
     * marked as continued: readers differ in whether a separator follows a continued entry,
     * and agree on a continued name.
     */
    static List<byte[]> sl(String target) {
        List<Component> components = new ArrayList<>();
        if (target.startsWith("/")) {
            components.add(new Component(8, new byte[0]));
        }
        for (String part : target.split("/")) {
            if (part.isEmpty()) {
                continue;
            }
            components.add(switch (part) {
                case "." -> new Component(2, new byte[0]);
                case ".." -> new Component(4, new byte[0]);
                default -> new Component(0, part.getBytes(StandardCharsets.UTF_8));
            });
        }
        int room = MAX_ENTRY - 5;
        List<byte[]> entries = new ArrayList<>();
        List<Component> current = new ArrayList<>();
        int size = 0;
        for (Component c : components) {
            Component pending = c;
            while (pending != null) {
                int free = room - size;
                if (2 + pending.bytes().length <= free) {
                    current.add(pending);
                    size += 2 + pending.bytes().length;
                    pending = null;
                } else if (pending.isName() && free >= 3) {
                    current.add(pending.head(free - 2));
                    pending = pending.tail(free - 2);
                    entries.add(slEntry(current, true));
                    current.clear();
                    size = 0;
                } else {
                    // The entry ends inside the last name it holds that can be cut; what follows
                    // the cut goes on in the next.
                    int cut = current.size() - 1;
                    while (cut >= 0 && !(current.get(cut).isName() && current.get(cut).bytes().length > 1)) {
                        cut--;
                    }
                    List<Component> carried = new ArrayList<>();
                    if (cut >= 0) {
                        Component name = current.get(cut);
                        carried.add(name.tail(name.bytes().length - 1));
                        carried.addAll(current.subList(cut + 1, current.size()));
                        current.subList(cut, current.size()).clear();
                        current.add(name.head(name.bytes().length - 1));
                    }
                    entries.add(slEntry(current, true));
                    current.clear();
                    current.addAll(carried);
                    size = 0;
                    for (Component k : carried) {
                        size += 2 + k.bytes().length;
                    }
                }
            }
        }
        entries.add(slEntry(current, false));
        return entries;
    }

    private static byte[] slEntry(List<Component> components, boolean continues) {
        ByteArrayOutputStream body = new ByteArrayOutputStream();
        body.write(continues ? 1 : 0);
        components.forEach(c -> body.writeBytes(c.encoded()));
        return entry("SL", body.toByteArray());
    }

    /** Where the entries continue: {@code length} bytes at {@code offset} in {@code sector}. */
    static byte[] ce(long sector, int offset, int length) {
        ByteArrayOutputStream b = new ByteArrayOutputStream();
        both32(b, (int) sector);
        both32(b, offset);
        both32(b, length);
        return entry("CE", b.toByteArray());
    }

    private static byte[] entry(String signature, byte[] body) {
        byte[] e = new byte[4 + body.length];
        e[0] = (byte) signature.charAt(0);
        e[1] = (byte) signature.charAt(1);
        e[2] = (byte) e.length;
        e[3] = 1;
        System.arraycopy(body, 0, e, 4, body.length);
        return e;
    }

    private static byte[] both32(long value) {
        ByteArrayOutputStream b = new ByteArrayOutputStream();
        both32(b, (int) value);
        return b.toByteArray();
    }

    static void both32(ByteArrayOutputStream b, int v) {
        b.write(v);
        b.write(v >>> 8);
        b.write(v >>> 16);
        b.write(v >>> 24);
        b.write(v >>> 24);
        b.write(v >>> 16);
        b.write(v >>> 8);
        b.write(v);
    }
}
