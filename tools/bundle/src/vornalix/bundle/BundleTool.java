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

    private final Installed installed;

    /** The tool with the installed launcher and entitlements the command's front end names. */
    public BundleTool() {
        this(Installed.fromProperties());
    }

    BundleTool(Installed installed) {
        this.installed = installed;
    }

    @Override
    public String name() {
        return Main.PROGRAM;
    }

    @Override
    public int run(PrintWriter out, PrintWriter err, String... args) {
        Output output = new Output(out, err);
        try {
            Options.Parsed parsed = Options.parse(Arrays.asList(args));
            if (parsed.has("--help")) {
                output.print(Options.help(ModuleSelection.helpText()));
                return OK;
            }
            Options.checkCombinations(parsed);
            if (parsed.has("--sign-only")) {
                SignOnly.run(parsed, installed, output);
            } else {
                new Bundler(Inputs.from(parsed, System.getenv(), installed), output).make();
            }
            return OK;
        } catch (BundleException e) {
            output.error(e.getMessage());
            return e.status();
        } catch (RuntimeException | Error e) {
            output.error("internal error: " + e);
            return FAILED;
        } finally {
            out.flush();
            err.flush();
        }
    }
}
