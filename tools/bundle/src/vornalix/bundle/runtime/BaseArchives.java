// The runtime's base class-data archives, which jlink does not make: the default heap layout's
// always (the fallback when an application archive is refused), and the one other layout the
// configured Java options select, if any.
package vornalix.bundle.runtime;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.stream.Stream;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.process.Logs;
import vornalix.bundle.process.Processes;

public final class BaseArchives {
    /** The default heap layout's archive, in a runtime's home. */
    public static final String DEFAULT_ARCHIVE = "lib/server/classes.jsa";
    /** Bound of one archive dump. */
    private static final long DUMP_SECONDS = 600;
    /**
     * The dump's heap and collector, fixed: by default the JVM sizes its heap by the machine's
     * memory and picks its collector by the machine's memory and processors, and the archive's
     * bytes follow both. The JDK's own archive is dumped with this heap; the archived objects
     * need G1, which a small machine would not choose. Any heap and collector map the archive.
     */
    static final List<String> FIXED_OPTIONS = List.of("-XX:+UseG1GC", "-Xms128m", "-Xmx128m");
    /** From this maximum heap on, the JVM turns compressed object pointers off by itself. */
    private static final long NO_COOPS_HEAP = 32L << 30;

    /** A heap layout other than the default: the options that select it, for the message. */
    public record Layout(List<String> options, String what) {}

    private BaseArchives() {}

    /** The layout the Java options select, or null for the default one. */
    public static Layout selected(List<String> javaOptions) {
        Boolean coops = null;
        boolean coh = false;
        boolean experimental = false;
        long maxHeap = 0;
        for (String o : javaOptions) {
            switch (o) {
                case "-XX:+UseCompressedOops" -> coops = true;
                case "-XX:-UseCompressedOops" -> coops = false;
                case "-XX:+UseCompactObjectHeaders" -> coh = true;
                case "-XX:-UseCompactObjectHeaders" -> coh = false;
                case "-XX:+UnlockExperimentalVMOptions" -> experimental = true;
                default -> {
                    if (o.startsWith("-Xmx")) {
                        maxHeap = size(o.substring(4));
                    } else if (o.startsWith("-XX:MaxHeapSize=")) {
                        maxHeap = size(o.substring("-XX:MaxHeapSize=".length()));
                    }
                }
            }
        }
        boolean noCoops = coops == null ? maxHeap >= NO_COOPS_HEAP : !coops;
        List<String> options = new ArrayList<>();
        if (experimental && coh) {
            options.add("-XX:+UnlockExperimentalVMOptions");
        }
        if (noCoops) {
            options.add("-XX:-UseCompressedOops");
        }
        if (coh) {
            options.add("-XX:+UseCompactObjectHeaders");
        }
        if (!noCoops && !coh) {
            return null;
        }
        String what = noCoops && coh ? " for large heaps with compact object headers"
                : noCoops ? " for large heaps" : " for compact object headers";
        return new Layout(options, what);
    }

    /** A size such as 512m or 64G in bytes; 0 when it is not one. */
    static long size(String s) {
        String t = s.toLowerCase(Locale.ROOT);
        long unit = 1;
        if (!t.isEmpty() && "kmgt".indexOf(t.charAt(t.length() - 1)) >= 0) {
            unit = 1L << (10 * ("kmgt".indexOf(t.charAt(t.length() - 1)) + 1));
            t = t.substring(0, t.length() - 1);
        }
        try {
            return Long.parseLong(t) * unit;
        } catch (NumberFormatException e) {
            return 0;
        }
    }

    /** The options of the dumps {@link #dump} makes: one list per archive. */
    public static List<String> dumpOptions(List<String> javaOptions) {
        Layout layout = selected(javaOptions);
        return layout == null ? List.of("default") : List.of("default", String.join(" ", layout.options()));
    }

    public static void dump(JavaRuntime runtime, List<String> javaOptions, Path scratch) {
        dumpOne(runtime, List.of(), "", scratch);
        Layout layout = selected(javaOptions);
        if (layout != null) {
            dumpOne(runtime, layout.options(), layout.what(), scratch);
        }
    }

    /**
     * Moves the base archives of a runtime whose every start names an AOT cache into {@code aside}:
     * the JVM maps the cache alone, or, when it refuses it, no archive at all. Returns {@code aside}.
     */
    public static Path moveAside(Path home, Path aside) {
        FileOps.makeDirs(aside);
        for (Path f : archives(home.resolve(DEFAULT_ARCHIVE).getParent())) {
            FileOps.moveNoReplace(f, aside.resolve(f.getFileName().toString()));
        }
        return aside;
    }

    /** The archives {@link #moveAside} moved, back in the runtime. */
    public static void putBack(Path aside, Path home) {
        Path server = home.resolve(DEFAULT_ARCHIVE).getParent();
        for (Path f : archives(aside)) {
            FileOps.moveNoReplace(f, server.resolve(f.getFileName().toString()));
        }
    }

    /** The archives in {@code dir}. */
    private static List<Path> archives(Path dir) {
        if (!Files.isDirectory(dir)) {
            return List.of();
        }
        try (Stream<Path> files = Files.list(dir)) {
            return files.filter(f -> f.getFileName().toString().endsWith(".jsa")).sorted().toList();
        } catch (IOException e) {
            throw new BundleException("cannot read " + dir + ": " + FileOps.reason(e));
        }
    }

    /** The command that dumps the base archive of {@code home}'s runtime in the layout of {@code options}. */
    static List<String> command(Path home, List<String> options) {
        List<String> command = new ArrayList<>();
        command.add(home.resolve("bin/java").toString());
        command.addAll(FIXED_OPTIONS);
        command.addAll(options);
        command.add("-Xshare:dump");
        return command;
    }

    private static void dumpOne(JavaRuntime runtime, List<String> options, String what, Path scratch) {
        Path log = scratch.resolve("dump.log");
        Processes.Result r = Processes.run(command(runtime.home(), options), scratch, log, null, DUMP_SECONDS);
        if (r.timedOut() || r.exitCode() != 0) {
            throw new BundleException("the runtime failed to make its class-data archive" + what + ": " + Logs.causeOrNone(log));
        }
    }
}
