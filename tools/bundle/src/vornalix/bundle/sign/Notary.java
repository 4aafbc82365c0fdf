// Notarization of a zipped bundle or a disk image through Apple's notary service, and the ticket
// stapled to it.
package vornalix.bundle.sign;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Output;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.process.Logs;
import vornalix.bundle.process.Processes;

/**
 * Submits a zip with {@code xcrun notarytool submit ZIP --keychain-profile PROFILE --wait} and,
 * once the service accepts it, staples the ticket to the bundle with {@code xcrun stapler
 * staple}. The caller writes the zip again afterwards, so that it holds the ticket too.
 */
public record Notary(Path xcrun, String profile) {
    /** The service takes minutes as a rule; a bound still ends a run that hangs. */
    private static final long SECONDS = 6 * 3600;
    private static final Pattern STATUS = Pattern.compile("^\\s*status:\\s*(.*?)\\s*$", Pattern.MULTILINE);
    private static final Pattern ID = Pattern.compile("^\\s*id:\\s*(\\S+)\\s*$", Pattern.MULTILINE);

    /**
     * The notary for {@code profile} (given by {@code option}), with xcrun from {@code pathVariable};
     * refused without it.
     */
    public static Notary find(String option, String profile, String pathVariable) {
        if (profile.isBlank()) {
            throw new BundleException(option + " needs the name of a notarytool keychain profile");
        }
        Path xcrun = Processes.onPath("xcrun", pathVariable).orElseThrow(() -> new BundleException(option
                + " needs macOS with the Xcode command-line tools: there is no xcrun on PATH"));
        return new Notary(xcrun, profile);
    }

    /** Notarizes {@code zip} (made of {@code bundle}) and staples the ticket to the bundle. */
    public void notarize(Path zip, Path bundle, Output output) {
        notarize(zip, List.of(bundle), output);
    }

    /**
     * Notarizes {@code submitted} and staples the ticket to each of {@code stapled}, in order:
     * the service gives a ticket to the code inside what it accepts, too.
     */
    public void notarize(Path submitted, List<Path> stapled, Output output) {
        long started = System.nanoTime();
        output.say("notarizing " + submitted.getFileName() + " (keychain profile " + profile + "), waiting for the service");
        Path log = submitted.resolveSibling("xcrun.log");
        Run submit = run(List.of("notarytool", "submit", submitted.toString(), "--keychain-profile", profile, "--wait"), log);
        String status = last(STATUS, submit.output());
        if (status == null) {
            throw new BundleException("xcrun notarytool submit " + (submit.status() == 0
                    ? "gave no status" : "failed with exit code " + submit.status()) + submit.cause());
        }
        if (!status.equals("Accepted") || submit.status() != 0) {
            String id = last(ID, submit.output());
            throw new BundleException("notarization of " + submitted.getFileName() + " failed: status: " + status
                    + (id == null ? "" : "; the reasons: xcrun notarytool log " + id
                    + " --keychain-profile " + quoted(profile)));
        }
        List<String> names = new ArrayList<>();
        for (Path target : stapled) {
            Run staple = run(List.of("stapler", "staple", target.toString()), log);
            if (staple.status() != 0) {
                throw new BundleException("xcrun stapler staple failed on " + target.getFileName()
                        + " with exit code " + staple.status() + staple.cause());
            }
            names.add(target.getFileName().toString());
        }
        String id = last(ID, submit.output());
        output.phase("notarized" + (id == null ? "" : " (submission " + id + ")") + ", ticket stapled to "
                + String.join(" and ", names), started);
    }

    /** A finished xcrun command: its status, its output, and the line of it that says why. */
    private record Run(int status, String output, String why) {
        String cause() {
            return why.isEmpty() ? "" : ": " + why;
        }
    }

    /** One xcrun command, its output in a log beside what is submitted (in the workspace). */
    private Run run(List<String> arguments, Path log) {
        List<String> command = new ArrayList<>();
        command.add(xcrun.toString());
        command.addAll(arguments);
        FileOps.deleteTree(log);
        Processes.Result r = Processes.run(command, null, log, null, SECONDS);
        String output = String.join("\n", Logs.lines(log)) + "\n";
        if (r.timedOut()) {
            throw new BundleException("xcrun " + arguments.get(0) + " took longer than " + SECONDS / 3600 + " hours");
        }
        return new Run(r.exitCode(), output, Logs.cause(log));
    }

    private static String last(Pattern pattern, String text) {
        Matcher m = pattern.matcher(text);
        String found = null;
        while (m.find()) {
            found = m.group(1);
        }
        return found;
    }

    /** A word as a shell reads it back, for a command the user copies. */
    private static String quoted(String word) {
        return word.matches("[A-Za-z0-9_.,:/@%+=-]+") ? word : "'" + word.replace("'", "'\\''") + "'";
    }
}
