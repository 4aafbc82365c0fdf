// The tool as a library: every run of the command, in this process, with its output in the
// writers it is given and its exit status returned.
package vornalix.bundle.cli;

import java.io.PrintWriter;
import java.util.Arrays;
import java.util.spi.ToolProvider;
import vornalix.bundle.base.BuildFacts;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Output;
import vornalix.bundle.base.UsageException;
import vornalix.bundle.make.Bundler;
import vornalix.bundle.make.ModuleSelection;
import vornalix.bundle.make.SignOnly;
import vornalix.bundle.options.Options;
import vornalix.bundle.request.Inputs;
import vornalix.bundle.request.Installed;

/** The tool, named {@link BuildFacts#PROGRAM}, found through {@link java.util.ServiceLoader} as a {@link ToolProvider}. */
public final class BundleTool implements ToolProvider {
    /** Exit status of a run that did what it was asked. */
    public static final int OK = 0;
    /** Exit status of every failure but a usage error. */
    public static final int FAILED = BundleException.STATUS;
    /** Exit status of a command line the tool cannot take. */
    public static final int USAGE = UsageException.STATUS;

    private final Installed installed;

    /** The tool with the installed launcher and entitlements beside its jar, as installed. */
    public BundleTool() {
        this(Installed.besideJar());
    }

    BundleTool(Installed installed) {
        this.installed = installed;
    }

    @Override
    public String name() {
        return BuildFacts.PROGRAM;
    }

    /**
     * One run of the command. An interrupt of the calling thread ends it as a signal ends the
     * command: what it started is ended, what it made is removed, and it fails.
     */
    @Override
    public int run(PrintWriter out, PrintWriter err, String... args) {
        Output output = new Output(out, err);
        try {
            Options.Parsed parsed = Options.parse(ArgFiles.expand(Arrays.asList(args)));
            if (parsed.has(Options.HELP)) {
                output.print(Options.help(ModuleSelection.helpText()));
                return OK;
            }
            if (parsed.has(Options.VERSION)) {
                output.print(BuildFacts.PROGRAM + " " + version() + "\n");
                return OK;
            }
            Options.checkCombinations(parsed);
            output = output.quiet(parsed.has(Options.QUIET));
            if (parsed.has(Options.SIGN_ONLY)) {
                SignOnly.run(parsed, installed, output);
            } else {
                new Bundler(Inputs.from(parsed, System.getenv(), installed, output::say), output).make();
            }
            return OK;
        } catch (BundleException e) {
            output.error(interrupted(e) ? "interrupted" : e.getMessage());
            return e.status();
        } catch (RuntimeException | Error e) {
            output.error(interrupted(e) ? "interrupted" : "internal error: " + e);
            return FAILED;
        } finally {
            out.flush();
            err.flush();
        }
    }

    /**
     * Whether the run failed because its thread was interrupted: whatever step it stopped (a
     * wait, a write into a channel, a library's own), it says so in one word.
     */
    private static boolean interrupted(Throwable failure) {
        if (Thread.currentThread().isInterrupted()) {
            return true;
        }
        for (Throwable t = failure; t != null; t = t.getCause() == t ? null : t.getCause()) {
            if (t instanceof InterruptedException || t instanceof java.io.InterruptedIOException
                    || t instanceof java.nio.channels.ClosedByInterruptException) {
                return true;
            }
        }
        return false;
    }

    /** The tool's version, which the build writes into the jar. */
    static String version() {
        return BuildFacts.text("version");
    }
}
