// Notarization of a zipped bundle through Apple's notary service, and the ticket stapled to it.
package vornalix.bundle;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.Optional;
import java.util.function.Consumer;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Submits a zip with {@code xcrun notarytool submit ZIP --keychain-profile PROFILE --wait} and,
 * once the service accepts it, staples the ticket to the bundle with {@code xcrun stapler
 * staple}. The caller writes the zip again afterwards, so that it holds the ticket too.
 */
record Notary(Path xcrun, String profile) {
    static final String OPTION = "--notarize";
    private static final Pattern STATUS = Pattern.compile("^\\s*status:\\s*(.*?)\\s*$", Pattern.MULTILINE);
    private static final Pattern ID = Pattern.compile("^\\s*id:\\s*(\\S+)\\s*$", Pattern.MULTILINE);

    /** The notary for {@code profile}, with xcrun from {@code pathVariable}; refused without it. */
    static Notary find(String profile, String pathVariable) {
        if (profile.isBlank()) {
            throw new BundleException(OPTION + " needs the name of a notarytool keychain profile");
        }
        Path xcrun = onPath("xcrun", pathVariable).orElseThrow(() -> new BundleException(OPTION
                + " needs macOS with the Xcode command-line tools: there is no xcrun on PATH"));
        return new Notary(xcrun, profile);
    }

    /** The first executable {@code command} in the directories of a PATH value. */
    static Optional<Path> onPath(String command, String pathVariable) {
        if (pathVariable == null) {
            return Optional.empty();
        }
        for (String dir : pathVariable.split(":")) {
            Path candidate = Path.of(dir.isEmpty() ? "." : dir, command);
            if (!dir.isEmpty() && Files.isRegularFile(candidate) && Files.isExecutable(candidate)) {
                return Optional.of(candidate);
            }
        }
        return Optional.empty();
    }

    /** Notarizes {@code zip} (made of {@code bundle}) and staples the ticket to the bundle. */
    void notarize(Path zip, Path bundle, Consumer<String> say) {
        say.accept("notarizing " + zip.getFileName() + " (keychain profile " + profile + "), waiting for the service");
        Run submit = run(List.of("notarytool", "submit", zip.toString(), "--keychain-profile", profile, "--wait"));
        String status = last(STATUS, submit.output());
        if (status == null) {
            System.err.print(submit.output());
            throw new BundleException("xcrun notarytool submit " + (submit.status() == 0
                    ? "gave no status" : "failed with exit code " + submit.status()));
        }
        if (!status.equals("Accepted") || submit.status() != 0) {
            String id = last(ID, submit.output());
            throw new BundleException("notarization of " + zip.getFileName() + " failed: status: " + status
                    + (id == null ? "" : "; the reasons: xcrun notarytool log " + id
                    + " --keychain-profile " + quoted(profile)));
        }
        Run staple = run(List.of("stapler", "staple", bundle.toString()));
        if (staple.status() != 0) {
            System.err.print(staple.output());
            throw new BundleException("xcrun stapler staple failed on " + bundle.getFileName()
                    + " with exit code " + staple.status());
        }
        String id = last(ID, submit.output());
        say.accept("notarized" + (id == null ? "" : " (submission " + id + ")") + ", ticket stapled to "
                + bundle.getFileName());
    }

    private record Run(int status, String output) {}

    private Run run(List<String> arguments) {
        List<String> command = new java.util.ArrayList<>();
        command.add(xcrun.toString());
        command.addAll(arguments);
        try {
            Process process = new ProcessBuilder(command).redirectErrorStream(true)
                                      .redirectInput(ProcessBuilder.Redirect.from(Path.of("/dev/null").toFile()))
                                      .start();
            String output = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
            return new Run(process.waitFor(), output);
        } catch (IOException e) {
            throw new BundleException("cannot run " + xcrun + ": " + e.getMessage(), e);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new BundleException("interrupted while " + xcrun + " " + arguments.get(0) + " ran", e);
        }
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
