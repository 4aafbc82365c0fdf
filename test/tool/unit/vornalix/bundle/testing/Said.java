// What a run said, kept for a check: an Output whose lines are read back without the program's name.
package vornalix.bundle.testing;

import java.io.PrintWriter;
import java.io.StringWriter;
import java.util.List;
import vornalix.bundle.base.Output;

public final class Said {
    private final StringWriter out = new StringWriter();
    private final StringWriter err = new StringWriter();
    public final Output output = new Output(new PrintWriter(out), new PrintWriter(err));

    /** The informational lines, without "vornalix-bundle: ". */
    public List<String> lines() {
        return out.toString().lines().map(l -> l.substring(l.indexOf(": ") + 2)).toList();
    }

    /** All of the error output. */
    public String errors() {
        return err.toString();
    }
}
