// The X display the training of a desktop runtime needs on Linux, decided before anything is made:
// the packager's, or a private virtual one (Xvfb, on a free display number, readable only with a
// cookie of the run's own) that the tool starts for the training and proof runs and ends with them.
package vornalix.bundle.train;

import java.io.ByteArrayOutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.security.SecureRandom;
import java.util.Collection;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.options.Options;
import vornalix.bundle.process.Logs;
import vornalix.bundle.process.Processes;

public final class TrainingDisplay implements AutoCloseable {
    /** How long the virtual display may take to accept its clients. */
    static final long START_SECONDS = 30;
    private static final String JVM_HEADLESS = "-Djava.awt.headless=true";

    /** The Xvfb to start, null when the runs need no display of the tool's. */
    private final Path xvfb;
    private Processes.Server server;
    private String display;
    private Path authority;

    private TrainingDisplay(Path xvfb) {
        this.xvfb = xvfb;
    }

    /**
     * What the training of a runtime of {@code modules} needs, from the tool's environment
     * {@code env}: nothing (no training, not Linux, a DISPLAY, no java.desktop, a headless
     * application), a virtual display when Xvfb is on PATH; else refused.
     */
    public static TrainingDisplay decide(boolean train, List<String> jvmOptions, Collection<String> modules,
            Map<String, String> env, String os) {
        String given = env.get("DISPLAY");
        if (!train || !os.equals("Linux") || (given != null && !given.isEmpty()) || jvmOptions.contains(JVM_HEADLESS)
                || !modules.contains("java.desktop")) {
            return new TrainingDisplay(null);
        }
        Path xvfb = Processes.onPath("Xvfb", env.get("PATH")).orElseThrow(() -> new BundleException(
                Options.TRAIN
                        + ": the runtime has java.desktop and there is no DISPLAY for the application's windows, nor"
                        + " Xvfb on PATH to make one: install Xvfb (the tool then starts a virtual display for the"
                        + " training) or run the tool under xvfb-run -a, or give " + Options.JVM_OPTION + " "
                                + JVM_HEADLESS
                        + " to an application that opens none"));
        return new TrainingDisplay(xvfb);
    }

    /** Starts the virtual display, if one is needed, with its files in {@code scratch}. */
    public void start(Path scratch) {
        if (xvfb == null || server != null) {
            return;
        }
        authority = scratch.resolve("display.auth");
        FileOps.write(authority, cookieFile());
        try {
            java.nio.file.Files.setPosixFilePermissions(authority, java.nio.file.attribute.PosixFilePermissions.fromString("rw-------"));
        } catch (java.io.IOException | UnsupportedOperationException e) {
            throw new BundleException("cannot make " + authority + " private: " + e.getMessage());
        }
        Path log = scratch.resolve("display.log");
        server = Processes.serve(List.of(xvfb.toString(), "-displayfd", "1", "-nolisten", "tcp", "-auth",
                authority.toString(), "-screen", "0", "1280x1024x24"), log, 64);
        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(START_SECONDS);
        // Xvfb writes the number of the display it took once it accepts clients.
        while (display == null) {
            List<String> lines = Logs.lines(log);
            if (!lines.isEmpty() && lines.get(0).matches("[0-9]+")) {
                display = ":" + lines.get(0);
                break;
            }
            String why = null;
            if (!server.alive()) {
                why = "it ended";
            } else if (System.nanoTime() - deadline >= 0) {
                why = "it did not start within " + START_SECONDS + " seconds";
            }
            if (why != null) {
                String last = server.lastError();
                close();
                throw new BundleException(Options.TRAIN + ": the virtual display (" + xvfb
                        + ") for the training did not start: "
                        + why + (last.isEmpty() ? "" : "; its last line on standard error: " + last)
                        + ": run the tool under xvfb-run -a, or give " + Options.JVM_OPTION + " " + JVM_HEADLESS
                        + " to an application that opens none");
            }
            try {
                Thread.sleep(20);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
                close();
                throw new BundleException("interrupted");
            }
        }
    }

    /** The variables that put the runs on the virtual display; none without one. */
    public Map<String, String> environment() {
        return display == null ? Map.of() : Map.of("DISPLAY", display, "XAUTHORITY", authority.toString());
    }

    /** What the trained line adds: ", on a virtual display of its own (Xvfb :1)"; "" without one. */
    public String said() {
        return display == null ? "" : ", on a virtual display of its own (Xvfb " + display + ")";
    }

    /** Ends the virtual display, and what it started. */
    @Override
    public void close() {
        if (server != null) {
            server.close();
            server = null;
        }
    }

    /**
     * An authority file of one entry that any display number of this machine matches: a random
     * MIT-MAGIC-COOKIE-1, which the display asks of every client.
     */
    private static byte[] cookieFile() {
        byte[] cookie = new byte[16];
        new SecureRandom().nextBytes(cookie);
        ByteArrayOutputStream b = new ByteArrayOutputStream();
        // Family "wild", no address, no display number.
        b.write(0xff);
        b.write(0xff);
        field(b, new byte[0]);
        field(b, new byte[0]);
        field(b, "MIT-MAGIC-COOKIE-1".getBytes(StandardCharsets.US_ASCII));
        field(b, cookie);
        return b.toByteArray();
    }

    private static void field(ByteArrayOutputStream b, byte[] value) {
        b.write(value.length >> 8);
        b.write(value.length & 0xff);
        b.writeBytes(value);
    }
}
