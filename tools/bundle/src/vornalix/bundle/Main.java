// The bundle tool's entry: the command line in, one line out on failure.
package vornalix.bundle;

import java.util.Arrays;

public final class Main {
    static final String PROGRAM = "vornalix-bundle";

    private Main() {}

    public static void main(String[] args) {
        // A signal ends what the tool started and says so, whatever step it interrupts.
        Runtime.getRuntime().addShutdownHook(new Thread(() -> {
            Processes.endAll();
            fail("interrupted");
        }, PROGRAM + " interrupted"));
        int status;
        try {
            Options.Parsed parsed = Options.parse(Arrays.asList(args));
            if (parsed.has("--help")) {
                System.out.print(Options.help(ModuleSelection.helpText()));
                System.out.flush();
                return;
            }
            if (parsed.has("--sign-only")) {
                SignOnly.run(parsed);
            } else {
                new Bundler(Inputs.from(parsed, System.getenv())).make();
            }
            status = 0;
        } catch (BundleException e) {
            fail(e.getMessage());
            status = 1;
        } catch (RuntimeException | Error e) {
            fail("internal error: " + e);
            status = 1;
        }
        finish();
        System.out.flush();
        System.exit(status);
    }

    private static boolean finished;

    private static synchronized void finish() {
        finished = true;
    }
    private static boolean saidInterrupted;

    /**
     * The one line of a failure; once a signal stops the tool, whatever fails because of it is
     * reported as "interrupted", once.
     */
    private static synchronized void fail(String line) {
        if (finished || saidInterrupted) {
            return;
        }
        if (Processes.stopping()) {
            saidInterrupted = true;
            line = "interrupted";
        }
        System.err.println(PROGRAM + ": " + line);
        System.err.flush();
    }

    /** An informational line on standard output. */
    static void say(String line) {
        System.out.println(PROGRAM + ": " + line);
        System.out.flush();
    }
}
