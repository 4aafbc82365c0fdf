// The command line: one table of options drives the parsing and the help text.
package vornalix.bundle.options;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import vornalix.bundle.base.BuildFacts;
import vornalix.bundle.base.Checks;
import vornalix.bundle.base.Spelling;
import vornalix.bundle.base.UsageException;
import vornalix.bundle.mac.IconSplash;
import vornalix.bundle.request.DiskImageRequest;
import vornalix.bundle.request.TrainingPlan;
import vornalix.bundle.runtime.Compression;

public final class Options {
    /** One option: a flag, or one that takes a value (named {@code valueName} in the help). */
    record Option(String name, String valueName, boolean repeatable, String help) {
        boolean takesValue() {
            return valueName != null;
        }
    }

    /**
     * The options that go with --sign-only: those of signing (the entitlements the bundle was
     * made with are not in it, so they are given again); --jdk picks the runtime that runs the tool.
     */
    static final List<String> SIGN_ONLY = List.of("--sign-only", "--sign", "--entitlements", "--entitlement", "--jdk");

    static final List<Option> TABLE = List.of(
            new Option("--jar", "FILE", true,
                    "class path jar, copied to Contents/app (repeatable, in order)"),
            new Option("--rewrite-class-path", null, false,
                    "follow the jars' manifest Class-Path as the JVM does here: ship each\n"
                            + "jar it reaches (once, by the file) in Contents/app, point the copies'\n"
                            + "manifests at them, drop entries that name nothing (not for a signed\n"
                            + "jar); without it, an entry naming a jar the bundle lacks is refused"),
            new Option("--module-jar", "FILE", true,
                    "module path entry, copied to Contents/app/mods (repeatable)"),
            new Option("--main", "CLASS", false,
                    "main class; --main-module for a module; with neither, the first --jar is\n"
                            + "the main jar (its manifest names the class; every --jar is on the\n"
                            + "class path)"),
            new Option("--main-module", "MODULE[/CLASS]", false,
                    "main module, from --module-jar or the JDK"),
            new Option("--jvm-option", "OPT", true,
                    "a java-options line (repeatable; " + String.join(", ", Checks.MACROS) + " allowed);\n"
                            + "start-up levers, each with a cost to weigh: -XX:TieredStopAtLevel=1\n"
                            + "(C1 only: slower once running), -XX:+UseSerialGC (longer pauses of a\n"
                            + "large heap), -XX:-UsePerfData (hidden from jps and jstat)"),
            new Option("--arg", "ARG", true,
                    "a default argument (repeatable; the same macros allowed)"),
            new Option("--splash", "FILE", false,
                    "PNG, GIF or JPEG copied to Contents/app, app.splash=$APPDIR/<file>"),
            new Option("--splash-from-icon", null, false,
                    "a splash screen made from --icon: the icon centred on a plain background,\n"
                            + "the application's name beneath it (closes when the first window opens)"),
            new Option("--app-content", "PATH", true,
                    "a file or directory copied into Contents/app under its own name, links\n"
                            + "and modes kept, so options and arguments reach it as\n"
                            + "$APPDIR/<name> (repeatable)"),
            new Option("--jdk", "DIR", false,
                    "JDK whose jlink/jdeps make the runtime (default: JAVA_HOME, else one found)"),
            new Option("--modules", "LIST", false,
                    "the runtime's modules exactly, comma-separated (default: what the jars and\n"
                            + "module descriptors need, with the service modules below)"),
            new Option("--add-modules", "LIST", true,
                    "modules added to those found (repeatable, comma-separated)"),
            new Option("--compress", "zip-N", false,
                    "jlink's compression of the runtime's modules, zip-0 (none) to zip-9\n"
                            + "(default zip-0: a smaller zip and disk image, a faster start; zip-6\n"
                            + "makes the installed bundle smaller, its download larger)"),
            new Option("--no-cache", null, false,
                    "link the runtime afresh, neither taking it from nor keeping it in the\n"
                            + "user's cache of runtimes (~/.cache/" + BuildFacts.PROGRAM + "/runtimes, on a Mac\n"
                            + "~/Library/Caches/" + BuildFacts.PROGRAM + "/runtimes; safe to delete)"),
            new Option("--locales", "LIST", false,
                    "only these locales' data in the runtime, comma-separated language tags or\n"
                            + "ranges (en,ja,fr-*), by jlink's include-locales plugin; English stays"),
            new Option("--jmods", "DIR", false,
                    "the jmods of the JDK the runtime is for (a macOS JDK's, so that a Mac bundle\n"
                            + "made on Linux is as small as one made on a Mac): jlink links them, the\n"
                            + "modules chosen as for any bundle, with a JDK of their version (--jdk,\n"
                            + "else one found)"),
            new Option("--runtime-image", "DIR", false,
                    "a Java runtime used as it is instead of jlink's: a JDK or JRE home, a\n"
                            + "jlinked image or a macOS .jdk/.jre bundle; the launcher keeps only its\n"
                            + "architectures, and a runtime for another system is never run (a macOS\n"
                            + "bundle made on Linux)"),
            new Option("--app-version", "V", false,
                    "app.version, CFBundleShortVersionString, CFBundleVersion: one to three\n"
                            + "non-negative integers separated by periods (default 1.0)"),
            new Option("--id", "ID", false,
                    "CFBundleIdentifier (default derived from the name)"),
            new Option("--name", "NAME", false,
                    "the application's name (default: OUT's file name without .app)"),
            new Option("--train", null, false,
                    "run the application once with its default arguments to make the\n"
                            + "class-data archive or AOT cache, then prove the bundle accepts it\n"
                            + "after a move"),
            new Option("--train-arg", "ARG", true,
                    "an argument of the training runs only, in place of the default\n"
                            + "arguments (repeatable; not written to the bundle)"),
            new Option("--train-timeout", "SECS", false,
                    "bound of each training or proof run, 1 to " + TrainingPlan.MAX_SECONDS + " (default "
                            + TrainingPlan.DEFAULT_TIMEOUT + "); with\n"
                            + "--train-for, of the time a run takes to end after SIGTERM"),
            new Option("--train-stdin", "FILE", false,
                    "standard input of the training and proof runs (default: empty)"),
            new Option("--train-for", "SECS", false,
                    "for an application that does not exit by itself (a desktop app): the\n"
                            + "training run is ended with SIGTERM SECS after its JVM is up, 1 to "
                            + TrainingPlan.MAX_SECONDS + ", and\n"
                            + "the proof run once the JVM has started with the archive"),
            new Option("--train-exit", "N", true,
                    "an exit status, 0 to 255, the training run may end with besides 0 (a\n"
                            + "test runner's 1; repeatable); any other fails the build"),
            new Option("--train-dir", "DIR", false,
                    "the training and proof runs' working directory (default: an empty\n"
                            + "scratch directory of the tool's)"),
            new Option("--train-log", "FILE", false,
                    "write the training and proof runs' output there (its first and last\n"
                            + "megabyte each), whatever the outcome"),
            new Option("--launcher", "FILE", false,
                    "the launcher executable (default: the installed one)"),
            new Option("--entitlements", "FILE", false,
                    "the launcher's entitlements for signing (default: the installed ones)"),
            new Option("--sign", "IDENTITY", false,
                    "macOS: the signing identity (default \"-\", ad hoc)"),
            new Option("--sign-only", null, false,
                    "sign the bundle Name.app made elsewhere, inner to outer, and verify it\n"
                            + "(macOS; with " + signOnlyOthers() + " only)"),
            new Option("--icon", "FILE", false,
                    "the application's icon: an .icns file, or a square PNG (1024 pixels is\n"
                            + "best, one below 512 is scaled up) made into one;\n"
                            + "Contents/Resources/Name.icns"),
            new Option("--file-type", "FIELDS", true,
                    "a document type it opens: ext=EXT (repeatable, no dot), name=TEXT,\n"
                            + "role=editor or viewer (default viewer), mime=TYPE, icon=FILE; a value\n"
                            + "holding a comma in double quotes (\"\" is one quote)"),
            new Option("--url-scheme", "SCHEME", true, "a URL scheme it opens (repeatable)"),
            new Option("--add-launcher", "FIELDS", true,
                    "another entry point, Contents/MacOS/NAME with Contents/app/NAME.cfg, sharing\n"
                            + "the jars and the runtime: name=NAME, main=CLASS or main-module=M[/C] or\n"
                            + "main-jar=JAR (default: the application's), jvm-option=OPT and arg=ARG\n"
                            + "(repeatable); it gets only its own options and arguments, and the\n"
                            + "runtime's base archive but no trained one (--train runs the main\n"
                            + "launcher)"),
            new Option("--category", "NAME", false,
                    "LSApplicationCategoryType: public.app-category.NAME, one of Apple's"),
            new Option("--copyright", "TEXT", false, "NSHumanReadableCopyright"),
            new Option("--ui-element", null, false,
                    "LSUIElement: an application without a Dock icon, as menu-bar ones are"),
            new Option("--plist", "KEY=VALUE", true,
                    "a key of Info.plist with a string value, such as NSCameraUsageDescription\n"
                            + "(repeatable; not a key the tool writes, nor one macOS reads as a Boolean,\n"
                            + "number, array or dictionary)"),
            new Option("--entitlement", "KEY", true,
                    "a boolean entitlement added to the launcher's, for the application and its\n"
                            + "runtime's executables, such as com.apple.security.device.camera"),
            new Option("--zip", "FILE", false,
                    "a zip of the finished (signed) bundle as ditto -c -k --keepParent makes it:\n"
                            + "the same bundle gives the same bytes"),
            new Option("--dmg", "FILE", false,
                    "a disk image of the finished (signed) bundle beside a link to /Applications:\n"
                            + "made by hdiutil on macOS, by the tool itself elsewhere (the same bundle\n"
                            + "gives the same bytes); signed with the --sign identity, not ad hoc"),
            new Option("--dmg-volume", "NAME", false,
                    "the disk image's volume name (default: the application's name)"),
            new Option("--notarize", "PROFILE", false,
                    "macOS: submit the zip (the disk image, with --dmg) to Apple's notary\n"
                            + "service with the notarytool keychain profile, staple the ticket to it\n"
                            + "and to the bundle, and zip the bundle again"),
            new Option("--force", null, false,
                    "replace OUT if it is an application bundle (its Info.plist says APPL and\n"
                            + "names its executable), and the --zip and --dmg files"),
            new Option("--quiet", null, false, "errors only: no progress lines on standard output"),
            new Option("--version", null, false, "print the tool's version and exit"),
            new Option("--help", null, false, "this text (also -h)"));

    public static final String USAGE = "usage: " + BuildFacts.PROGRAM + " [options] OUT/Name.app\n"
            + signOnlyUsage("       " + BuildFacts.PROGRAM + " ")
            + "       " + BuildFacts.PROGRAM + " @FILE ...";

    /**
     * The usage line of --sign-only, "PREFIX--sign-only [--sign IDENTITY]... Name.app", its
     * options as the table gives them, wrapped under it.
     */
    private static String signOnlyUsage(String prefix) {
        List<String> words = new ArrayList<>(List.of(SIGN_ONLY.get(0)));
        for (String name : SIGN_ONLY.subList(1, SIGN_ONLY.size())) {
            Option o = TABLE.stream().filter(t -> t.name().equals(name)).findFirst().orElseThrow();
            words.add("[" + name + (o.takesValue() ? " " + o.valueName() : "") + "]" + (o.repeatable() ? "..." : ""));
        }
        words.add("Name.app");
        StringBuilder b = new StringBuilder(prefix);
        int lineStart = 0;
        for (String word : words) {
            if (b.length() > prefix.length() && b.length() - lineStart + 1 + word.length() > 80) {
                b.append('\n');
                lineStart = b.length();
                b.append(" ".repeat(prefix.length()));
            } else if (b.length() > prefix.length()) {
                b.append(' ');
            }
            b.append(word);
        }
        return b.append('\n').toString();
    }

    /** A rule of how options go together: {@code option} needs {@code other}, or is refused with it. */
    record Rule(String option, String other, boolean needs, String message) {}

    /** How the options of the table go together, checked before anything else. */
    static final List<Rule> RULES = List.of(
            needs("--train-arg", "--train"),
            needs("--train-stdin", "--train"),
            needs("--train-for", "--train"),
            needs("--train-exit", "--train"),
            needs("--train-dir", "--train"),
            needs("--train-log", "--train"),
            new Rule("--main", "--main-module", false, "give --main or --main-module, not both"),
            notWithRuntimeImage("--modules"),
            notWithRuntimeImage("--add-modules"),
            notWithRuntimeImage(Compression.OPTION),
            notWithRuntimeImage("--locales"),
            notWithRuntimeImage("--no-cache"),
            notWithRuntimeImage("--jmods"),
            new Rule(IconSplash.OPTION, "--icon", true,
                    IconSplash.OPTION + " needs --icon: the splash is made from the application's icon"),
            new Rule("--splash", IconSplash.OPTION, false, "give --splash or " + IconSplash.OPTION + ", not both"),
            needs(DiskImageRequest.VOLUME_OPTION, DiskImageRequest.OPTION));

    /** The options that go with --sign-only, as the help and the refusal name them: "--a, --b and --c". */
    private static String signOnlyOthers() {
        List<String> others = SIGN_ONLY.subList(1, SIGN_ONLY.size());
        return String.join(", ", others.subList(0, others.size() - 1)) + " and " + others.get(others.size() - 1);
    }

    private static Rule needs(String option, String other) {
        return new Rule(option, other, true, option + " needs " + other);
    }

    private static Rule notWithRuntimeImage(String option) {
        return new Rule(option, "--runtime-image", false,
                option + " cannot be given with --runtime-image: that runtime is used as it is");
    }

    /** Refuses options that do not go together, as a usage error. */
    public static void checkCombinations(Parsed p) {
        if (p.has("--sign-only")) {
            for (String name : p.values().keySet()) {
                if (!SIGN_ONLY.contains(name) && !name.equals("--quiet")) {
                    throw new UsageException(name + " cannot be given with --sign-only (only " + signOnlyOthers() + ")");
                }
            }
            return;
        }
        for (Rule r : RULES) {
            if (p.has(r.option()) && p.has(r.other()) != r.needs()) {
                throw new UsageException(r.message());
            }
        }
    }

    /** What the command line gave: values by option name, in order, and the operands. */
    public record Parsed(Map<String, List<String>> values, List<String> operands) {
        public Parsed {
            Map<String, List<String>> copy = new LinkedHashMap<>();
            values.forEach((name, given) -> copy.put(name, List.copyOf(given)));
            values = java.util.Collections.unmodifiableMap(copy);
            operands = List.copyOf(operands);
        }

        public boolean has(String name) {
            return values.containsKey(name);
        }

        /** The last value given (a non-repeatable option given twice keeps the later one). */
        public Optional<String> value(String name) {
            List<String> all = values.get(name);
            return all == null ? Optional.empty() : Optional.of(all.get(all.size() - 1));
        }

        public List<String> all(String name) {
            return values.getOrDefault(name, List.of());
        }
    }

    private Options() {}

    static Option find(String name) {
        for (Option o : TABLE) {
            if (o.name().equals(name)) {
                return o;
            }
        }
        return null;
    }

    public static Parsed parse(List<String> args) {
        Map<String, List<String>> values = new LinkedHashMap<>();
        List<String> operands = new ArrayList<>();
        for (int i = 0; i < args.size(); i++) {
            String arg = args.get(i);
            if (arg.equals("--")) {
                operands.addAll(args.subList(i + 1, args.size()));
                break;
            }
            if (!arg.startsWith("-") || arg.equals("-")) {
                operands.add(arg);
                continue;
            }
            String name = arg;
            String value = null;
            int eq = arg.indexOf('=');
            if (arg.startsWith("--") && eq > 0) {
                name = arg.substring(0, eq);
                value = arg.substring(eq + 1);
            }
            if (name.equals("-h")) {
                name = "--help";
            }
            Option option = find(name);
            if (option == null) {
                String meant = Spelling.closest(name, TABLE.stream().map(Option::name).toList())
                        .map(o -> " (did you mean " + o + "?)").orElse(" (see --help)");
                throw new UsageException("unknown option: " + name + meant);
            }
            if (!option.takesValue()) {
                if (value != null) {
                    throw new UsageException(name + " takes no value");
                }
                value = "";
            } else if (value == null) {
                if (i + 1 >= args.size()) {
                    throw new UsageException(name + " needs a value");
                }
                value = args.get(++i);
            }
            Checks.oneLine(name + " value", value);
            values.computeIfAbsent(name, k -> new ArrayList<>()).add(value);
        }
        return new Parsed(values, operands);
    }

    /** The help text, from the table; {@code serviceModules} lists the default service modules. */
    public static String help(String serviceModules) {
        StringBuilder b = new StringBuilder(USAGE).append("\n\n");
        b.append("Makes OUT/Name.app: the launcher as Contents/MacOS/Name, the jars and\n"
                + "Contents/app/Name.cfg, Contents/Info.plist, and Contents/runtime, a Java runtime\n"
                + "made by jlink with its class-data archive (or the one of --runtime-image).\n\n");
        for (Option o : TABLE) {
            String head = "  " + o.name() + (o.takesValue() ? " " + o.valueName() : "");
            String[] lines = o.help().split("\n");
            int column = 24;
            if (head.length() + 2 > column) {
                b.append(head).append('\n').append(" ".repeat(column));
            } else {
                b.append(head).append(" ".repeat(column - head.length()));
            }
            b.append(lines[0]).append('\n');
            for (int i = 1; i < lines.length; i++) {
                b.append(" ".repeat(column)).append(lines[i]).append('\n');
            }
        }
        b.append('\n').append(serviceModules);
        b.append("\nAn argument @FILE stands for the arguments in FILE: one or more on a line,\n"
                + "separated by blanks; quotes (' or \") around an argument that holds blanks, a\n"
                + "backslash in quotes escaping the next character; # to the end of a line is\n"
                + "a comment. FILE's arguments are taken as they are (no @FILE in them).\n");
        b.append("\nExit status: 0 when the bundle is made (or signed, or this text or the version\n"
                + "printed), 2 for a usage error (an unknown option, a missing value, options\n"
                + "that do not go together), 1 for every other failure.\n");
        return b.toString();
    }
}
