// BoundedLog: what a child writes is kept as a bounded head and tail, with the last line of its
// standard error.
package vornalix.bundle.process;

import java.io.ByteArrayOutputStream;
import java.nio.charset.StandardCharsets;
import vornalix.bundle.testing.Check;

final class BoundedLogTest {
    private BoundedLogTest() {}

    public static void main(String[] args) {
        record Case(String name, String[] writes, String kept) {}
        Case[] cases = {
            new Case("all of a short output", new String[] {"abc", "def"}, "abcdef"),
            new Case("exactly head and tail", new String[] {"0123", "4567"}, "01234567"),
            new Case("head, what was left out, tail", new String[] {"0123456789abcdef"},
                    "0123\n[8 bytes left out]\ncdef"),
            new Case("tail across writes", new String[] {"01234", "56", "789", "abcdef"},
                    "0123\n[8 bytes left out]\ncdef"),
            new Case("one byte beyond the tail", new String[] {"0123", "4", "5678"}, "0123\n[1 bytes left out]\n5678"),
        };
        for (Case c : cases) {
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            BoundedLog log = new BoundedLog(out, 4, 4, true);
            for (String w : c.writes()) {
                byte[] b = w.getBytes(StandardCharsets.UTF_8);
                log.write(b, 0, b.length, false);
            }
            log.close();
            Check.eq(c.kept(), out.toString(StandardCharsets.UTF_8), c.name());
        }

        // A gigabyte through a log of two megabytes: what is kept stays bounded.
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        BoundedLog big = new BoundedLog(out, 1 << 20, 1 << 20, true);
        byte[] chunk = new byte[1 << 20];
        for (int i = 0; i < 1024; i++) {
            big.write(chunk, 0, chunk.length, false);
        }
        big.close();
        Check.eq(1L << 30, big.total(), "all counted");
        Check.isTrue(out.size() < (2 << 20) + 100, "kept " + out.size());

        record Line(String name, String[] errors, String last) {}
        Line[] lines = {
            new Line("none", new String[] {}, ""),
            new Line("the last of several", new String[] {"first\nsecond\n"}, "second"),
            new Line("blank lines after it", new String[] {"Exception in thread \"main\"\n\n  \n"},
                    "Exception in thread \"main\""),
            new Line("not the JVM's notice after it", new String[] {"the reason\n",
                    "Picked up JAVA_TOOL_OPTIONS: -Djava.class.path=x.jar\n"}, "the reason"),
            new Line("a line across writes, unfinished", new String[] {"one\nUnsupported", "OperationException"},
                    "UnsupportedOperationException"),
        };
        for (Line l : lines) {
            BoundedLog log = new BoundedLog(new ByteArrayOutputStream(), 100, 100, false);
            byte[] o = "standard output\n".getBytes(StandardCharsets.UTF_8);
            for (String e : l.errors()) {
                byte[] b = e.getBytes(StandardCharsets.UTF_8);
                log.write(b, 0, b.length, true);
                log.write(o, 0, o.length, false);
            }
            Check.eq(l.last(), log.lastError(), l.name());
        }
        Check.done();
    }
}
