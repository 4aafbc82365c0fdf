// Checks of the tool run in-process: found as a ToolProvider, its output only in the writers it
// is given, its exit status returned.
package vornalix.bundle;

import java.io.PrintWriter;
import java.io.StringWriter;
import java.util.ServiceLoader;
import java.util.spi.ToolProvider;

final class BundleToolTest {
    private BundleToolTest() {}

    /** What one run wrote and returned. */
    record Ran(int status, String out, String err) {}

    static Ran run(ToolProvider tool, String... args) {
        StringWriter out = new StringWriter();
        StringWriter err = new StringWriter();
        int status = tool.run(new PrintWriter(out), new PrintWriter(err), args);
        return new Ran(status, out.toString(), err.toString());
    }

    public static void main(String[] args) {
        Check.run("the jar registers the tool under its name", () -> {
            ToolProvider found = ServiceLoader.load(ToolProvider.class, BundleToolTest.class.getClassLoader()).stream()
                    .map(ServiceLoader.Provider::get).filter(t -> t.name().equals("vornalix-bundle"))
                    .findFirst().orElse(null);
            Check.isTrue(found instanceof BundleTool, "ServiceLoader finds vornalix-bundle");
        });
        Check.run("exit statuses: help, a usage error, a failure", () -> {
            BundleTool tool = new BundleTool();
            Ran help = run(tool, "--help");
            Check.eq(0, help.status(), "--help");
            Check.isTrue(help.out().startsWith(Options.USAGE), "--help prints the usage");
            Check.eq("", help.err(), "--help's error output");
            Ran unknown = run(tool, "--bogus");
            Check.eq(2, unknown.status(), "unknown option");
            Check.eq("vornalix-bundle: unknown option: --bogus (see --help)\n", unknown.err(), "its line");
            Check.eq("", unknown.out(), "its output");
            Ran failed = run(tool, "--jar", "/nonexistent/a.jar", "--launcher", "/nonexistent/l", "Out.app");
            Check.eq(1, failed.status(), "a failure");
        });
        Check.done();
    }
}
