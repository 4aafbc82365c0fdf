// The tool as a library: every run of the command, in this process, with its output in the
// writers it is given and its exit status returned.
package vornalix.bundle;

import java.io.PrintWriter;
import java.util.Arrays;
import java.util.spi.ToolProvider;

/** The {@code vornalix-bundle} tool, found through {@link java.util.ServiceLoader} as a {@link ToolProvider}. */
public final class BundleTool implements ToolProvider {
    /** Exit status of a run that did what it was asked. */
    public static final int OK = 0;
    /** Exit status of every failure but a usage error. */
    public static final int FAILED = 1;
    /** Exit status of a command line the tool cannot take. */
    public static final int USAGE = 2;

    private static boolean saidInterrupted;

    /**
     * The one line of a failure. Once a signal stops the tool, whatever fails because of it is
     * reported as "interrupted", once.
     */
    static synchronized void failure(PrintWriter err, String line) {
        if (saidInterrupted) {
            return;
        }
        if (Processes.stopping()) {
            saidInterrupted = true;
            line = "interrupted";
        }
        err.println(Main.PROGRAM + ": " + line);
        err.flush();
    }

    @Override
    public String name() {
        return Main.PROGRAM;
    }

    @Override
    public int run(PrintWriter out, PrintWriter err, String... args) {
        try {
            Options.Parsed parsed = Options.parse(Arrays.asList(args));
            if (parsed.has("--help")) {
                out.print(Options.help(ModuleSelection.helpText()));
                return OK;
            }
            if (parsed.has("--sign-only")) {
                SignOnly.run(parsed);
            } else {
                new Bundler(Inputs.from(parsed, System.getenv())).make();
            }
            return OK;
        } catch (BundleException e) {
            failure(err, e.getMessage());
            return e.status();
        } catch (RuntimeException | Error e) {
            failure(err, "internal error: " + e);
            return FAILED;
        } finally {
            out.flush();
            err.flush();
        }
    }
}
