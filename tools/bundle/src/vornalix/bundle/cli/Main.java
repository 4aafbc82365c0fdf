// The bundle tool's command: the tool run in this process, its exit status the command's.
package vornalix.bundle.cli;

import java.io.OutputStreamWriter;
import java.io.PrintStream;
import java.io.PrintWriter;
import java.nio.charset.Charset;
import vornalix.bundle.base.BuildFacts;
import vornalix.bundle.base.Output;
import vornalix.bundle.process.Processes;
import vornalix.bundle.request.Installed;

public final class Main {
    private Main() {}

    public static void main(String[] args) {
        // The tool reads and writes images, and never shows a window: no toolkit, no Dock icon.
        System.setProperty("java.awt.headless", "true");
        PrintWriter out = writer(System.out);
        PrintWriter err = writer(System.err);
        // A signal ends what the tool started and says so, whatever step it interrupts.
        Runtime.getRuntime().addShutdownHook(new Thread(() -> {
            Processes.endAll();
            if (!finished()) {
                new Output(out, err).error("interrupted");
            }
        }, BuildFacts.PROGRAM + " interrupted"));
        int status = new BundleTool(Installed.forCommand()).run(out, err, args);
        finish();
        System.exit(status);
    }

    private static boolean finished;

    private static synchronized void finish() {
        finished = true;
    }

    private static synchronized boolean finished() {
        return finished;
    }

    /** A writer on a standard stream, in the stream's own encoding. */
    private static PrintWriter writer(PrintStream stream) {
        String name = System.getProperty(stream == System.out ? "stdout.encoding" : "stderr.encoding");
        Charset charset = name != null && Charset.isSupported(name) ? Charset.forName(name) : Charset.defaultCharset();
        return new PrintWriter(new OutputStreamWriter(stream, charset));
    }
}
