// The bundle tool the plugin carries, run in Gradle's JVM with its lines in Gradle's log.
package vornalix.gradle;

import java.io.IOException;
import java.io.InputStream;
import java.io.PrintWriter;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.ServiceLoader;
import java.util.spi.ToolProvider;
import org.gradle.api.GradleException;
import org.gradle.api.logging.Logger;
import vornalix.bundle.cli.LineWriter;

final class Tool {
    /** The tool's name, as the tool's own files in the plugin give it. */
    static final String NAME = name();

    private Tool() {}

    /**
     * One run: its progress lines are the task's, its other lines warnings; a failure fails the
     * task with the tool's lines as the message.
     */
    static void run(List<String> args, Logger log) {
        log.info("{} {}", NAME, String.join(" ", args));
        List<String> errors = new ArrayList<>();
        int status;
        try (LineWriter outLines = new LineWriter(log::lifecycle);
                LineWriter errLines = new LineWriter(errors::add);
                PrintWriter out = new PrintWriter(outLines);
                PrintWriter err = new PrintWriter(errLines)) {
            status = provider().run(out, err, args.toArray(String[]::new));
        }
        if (status != 0) {
            throw new GradleException(errors.isEmpty() ? NAME + " ended with exit status " + status
                    : String.join("\n", errors));
        }
        errors.forEach(log::warn);
    }

    /** The tool, found by the class loader that loaded this plugin (and the tool with it). */
    private static ToolProvider provider() {
        for (ToolProvider t : ServiceLoader.load(ToolProvider.class, Tool.class.getClassLoader())) {
            if (t.name().equals(NAME)) {
                return t;
            }
        }
        throw new GradleException("the plugin's class path holds no " + NAME + " tool");
    }

    private static String name() {
        try (InputStream in = Tool.class.getResourceAsStream("/vornalix/bundle/program")) {
            if (in == null) {
                throw new IllegalStateException("the plugin holds no vornalix/bundle/program");
            }
            return new String(in.readAllBytes(), StandardCharsets.UTF_8).strip();
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }
}
