// What a run said, kept for a check: an Output whose lines are read back without the program's name.
package vornalix.bundle;

import java.io.PrintWriter;
import java.io.StringWriter;
import java.util.List;

final class Said {
    private final StringWriter out = new StringWriter();
    private final StringWriter err = new StringWriter();
    final Output output = new Output(new PrintWriter(out), new PrintWriter(err));

    /** The informational lines, without "vornalix-bundle: ". */
    List<String> lines() {
        return out.toString().lines().map(l -> l.substring(l.indexOf(": ") + 2)).toList();
    }

    /** All of the error output. */
    String errors() {
        return err.toString();
    }
}
