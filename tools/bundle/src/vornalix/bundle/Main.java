// The bundle tool's entry: the command line in, one line out on failure.
package vornalix.bundle;

import java.util.Arrays;

public final class Main {
    static final String PROGRAM = "vornalix-bundle";

    private Main() {}

    public static void main(String[] args) {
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
            System.err.println(PROGRAM + ": " + e.getMessage());
            status = 1;
        } catch (RuntimeException | Error e) {
            System.err.println(PROGRAM + ": internal error: " + e);
            status = 1;
        }
        System.out.flush();
        System.exit(status);
    }

    /** An informational line on standard output. */
    static void say(String line) {
        System.out.println(PROGRAM + ": " + line);
        System.out.flush();
    }
}
