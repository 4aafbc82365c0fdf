// Checks of the command line parsing: values, flags, operands and each refusal.
package vornalix.bundle.options;

import java.util.List;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.UsageException;
import vornalix.bundle.cli.ArgFiles;
import vornalix.bundle.cli.BundleTool;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.TempDir;

final class OptionsTest {
    private OptionsTest() {}

    public static void main(String[] args) {
        Check.run("values in order, the last of a single option, operands", () -> {
            Options.Parsed p = Options.parse(List.of("--jar", "a.jar", "--jar=b.jar", "--main", "x.A", "--main=x.B",
                    "--train", "Out.app", "--", "--not-an-option"));
            Check.eq(List.of("a.jar", "b.jar"), p.all(Options.JAR), "--jar values");
            Check.eq("x.B", p.value(Options.MAIN).orElse(null), "--main");
            Check.isTrue(p.has(Options.TRAIN), "--train");
            Check.eq(List.of("Out.app", "--not-an-option"), p.operands(), "operands");
        });
        Check.run("an empty value and a value that begins with '-'", () -> {
            Options.Parsed p = Options.parse(List.of("--arg", "", "--arg", "--x", "-h"));
            Check.eq(List.of("", "--x"), p.all(Options.ARG), "--arg");
            Check.isTrue(p.has(Options.HELP), "-h is --help");
        });
        record Refusal(List<String> args, String message, int status) {}
        for (Refusal r : List.of(
                new Refusal(List.of("--bogus"), "unknown option: --bogus (see --help)", BundleTool.USAGE),
                new Refusal(List.of("--bogus=1"), "unknown option: --bogus (see --help)", BundleTool.USAGE),
                new Refusal(List.of("-x"), "unknown option: -x (see --help)", BundleTool.USAGE),
                new Refusal(List.of("--jar"), "--jar needs a value", BundleTool.USAGE),
                new Refusal(List.of("--force=yes"), "--force takes no value", BundleTool.USAGE),
                new Refusal(List.of("--arg", "a\rb"), "--arg value must not contain a line break: a...",
                        BundleTool.FAILED))) {
            BundleException e = Check.fails(BundleException.class, r.message(), String.join(" ", r.args()),
                    () -> Options.parse(r.args()));
            Check.eq(r.status(), e == null ? -1 : e.status(), "exit status of " + String.join(" ", r.args()));
        }
        record ArgFile(String text, List<String> args) {}
        for (ArgFile f : List.of(
                new ArgFile("--jar a.jar\n--main x.A Out.app\n", List.of("--jar", "a.jar", "--main", "x.A", "Out.app")),
                new ArgFile("  --arg\t'two words'  \"say \\\"hi\\\"\"\r\n", List.of("--arg", "two words", "say \"hi\"")),
                new ArgFile("# a comment\n--arg a#b # another\n", List.of("--arg", "a#b")),
                new ArgFile("'a'\"b\"c '' \"\"", List.of("abc", "", "")),
                new ArgFile("'tab\\tend' 'long \\\n    line'", List.of("tab\tend", "long line")),
                new ArgFile("", List.of()))) {
            Check.eq(f.args(), ArgFiles.split("f", f.text()), "@FILE of " + f.text());
        }
        Check.fails(UsageException.class, "@f: a quote \" not closed on its line", "open quote",
                () -> ArgFiles.split("f", "--arg \"open\nnext"));
        Check.run("@FILE is expanded where it stands, not after --, and not within a file", () -> {
            try (TempDir tmp = new TempDir()) {
                java.nio.file.Files.writeString(tmp.resolve("a"), "--jar x.jar @b\n");
                String at = "@" + tmp.resolve("a");
                Check.eq(List.of("--train", "--jar", "x.jar", "@b", "--", at),
                        ArgFiles.expand(List.of("--train", at, "--", at)), "expanded");
            }
        });
        Check.run("the help names every option of the table", () -> {
            String help = Options.help("");
            for (Options.Option o : Options.TABLE) {
                Check.isTrue(help.contains("  " + o.name() + (o.takesValue() ? " " + o.valueName() : "")), o.name());
            }
        });
        Check.done();
    }
}
