// The bundle tool's command: the tool run in this process, its exit status the command's.
package vornalix.bundle;

import java.io.OutputStreamWriter;
import java.io.PrintStream;
import java.io.PrintWriter;
import java.nio.charset.Charset;

public final class Main {
    static final String PROGRAM = "vornalix-bundle";

    private Main() {}

    public static void main(String[] args) {
        System.exit(new BundleTool().run(writer(System.out), writer(System.err), args));
    }

    /** A writer on a standard stream, in the stream's own encoding. */
    private static PrintWriter writer(PrintStream stream) {
        String name = System.getProperty(stream == System.out ? "stdout.encoding" : "stderr.encoding");
        Charset charset = name != null && Charset.isSupported(name) ? Charset.forName(name) : Charset.defaultCharset();
        return new PrintWriter(new OutputStreamWriter(stream, charset));
    }
}
