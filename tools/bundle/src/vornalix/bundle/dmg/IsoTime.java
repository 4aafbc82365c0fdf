// Times as ISO 9660 records them: UTC, to the second, in the two forms the standard has.
package vornalix.bundle.dmg;

import java.nio.charset.StandardCharsets;
import java.time.LocalDateTime;
import java.time.ZoneOffset;

final class IsoTime {
    /** The range a directory record's year byte holds, 1900 to 2155. */
    private static final long FIRST = LocalDateTime.of(1900, 1, 1, 0, 0).toEpochSecond(ZoneOffset.UTC);
    private static final long LAST = LocalDateTime.of(2155, 12, 31, 23, 59, 59).toEpochSecond(ZoneOffset.UTC);

    private IsoTime() {}

    /** The 7 bytes of a directory record or a TF entry: years since 1900 to second, GMT offset 0. */
    static byte[] recordDate(long seconds) {
        LocalDateTime t = LocalDateTime.ofEpochSecond(Math.max(FIRST, Math.min(LAST, seconds)), 0, ZoneOffset.UTC);
        return new byte[] {(byte) (t.getYear() - 1900), (byte) t.getMonthValue(), (byte) t.getDayOfMonth(),
                (byte) t.getHour(), (byte) t.getMinute(), (byte) t.getSecond(), 0};
    }

    /** The 17 bytes of a volume descriptor: 16 digits to the hundredth of a second, GMT offset 0. */
    static byte[] descriptorDate(long seconds) {
        LocalDateTime t = LocalDateTime.ofEpochSecond(Math.max(FIRST, Math.min(LAST, seconds)), 0, ZoneOffset.UTC);
        String digits = String.format("%04d%02d%02d%02d%02d%02d00", t.getYear(), t.getMonthValue(),
                t.getDayOfMonth(), t.getHour(), t.getMinute(), t.getSecond());
        byte[] b = new byte[17];
        System.arraycopy(digits.getBytes(StandardCharsets.US_ASCII), 0, b, 0, 16);
        return b;
    }

    /** A descriptor date that is not set: 16 zero digits. */
    static byte[] unset() {
        byte[] b = new byte[17];
        java.util.Arrays.fill(b, 0, 16, (byte) '0');
        return b;
    }
}
