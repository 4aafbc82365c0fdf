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

/**
 * Every option of the tool, each once: its name, the kind of its value, whether it may be given
 * more than once, and its help. Each stage reads its own options from {@link Parsed} by these
 * constants; nothing else names an option.
 */
public final class Options {
    /** What an option takes: nothing (a flag), a text, a file or directory, key=value fields. */
    public enum Value { NONE, TEXT, PATH, FIELDS }

    /**
     * One option; {@code valueName} names its value in the help (null for a flag), {@code pathUse}
     * says what the run does with the file or directory its value names (null: it names none).
     */
    public record Option(String name, Value value, String valueName, OptionTable.PathUse pathUse, boolean repeatable,
            String help) {
        public boolean takesValue() {
            return value != Value.NONE;
        }

        /** The option as the command line and the tool's lines name it. */
        @Override
        public String toString() {
            return name;
        }
    }

    private static Option flag(String name, String help) {
        return new Option(name, Value.NONE, null, null, false, help);
    }

    private static Option text(String name, String valueName, boolean repeatable, String help) {
        return new Option(name, Value.TEXT, valueName, null, repeatable, help);
    }

    /** An option whose value names a file or directory the run reads. */
    private static Option path(String name, String valueName, boolean repeatable, String help) {
        return new Option(name, Value.PATH, valueName, OptionTable.PathUse.READ, repeatable, help);
    }

    /** An option whose value names a file the run writes. */
    private static Option written(String name, String valueName, String help) {
        return new Option(name, Value.PATH, valueName, OptionTable.PathUse.WRITTEN, false, help);
    }

    /** An option whose value names a directory the run works in. */
    private static Option runIn(String name, String valueName, String help) {
        return new Option(name, Value.PATH, valueName, OptionTable.PathUse.RUN_IN, false, help);
    }

    private static Option fields(String name, boolean repeatable, String help) {
        return new Option(name, Value.FIELDS, "FIELDS", null, repeatable, help);
    }

    /** The bounds, in seconds, of --train-timeout and --train-for, and the default of the first. */
    public static final int TRAIN_MAX_SECONDS = 86400;
    public static final int TRAIN_DEFAULT_TIMEOUT = 120;

    public static final Option JAR = path("--jar", "FILE", true,
            "class path jar, copied to Contents/app (repeatable, in order)");
    public static final Option REWRITE_CLASS_PATH = flag("--rewrite-class-path",
            "follow the jars' manifest Class-Path as the JVM does here: ship each\n"
                    + "jar it reaches (once, by the file) in Contents/app, point the copies'\n"
                    + "manifests at them, drop entries that name nothing (not for a signed\n"
                    + "jar); without it, an entry naming a jar the bundle lacks is refused");
    public static final Option MODULE_JAR = path("--module-jar", "FILE", true,
            "module path entry, copied to Contents/app/mods (repeatable)");
    public static final Option MAIN = text("--main", "CLASS", false,
            "main class; --main-module for a module; with neither, the first --jar is\n"
                    + "the main jar (its manifest names the class; every --jar is on the\n"
                    + "class path)");
    public static final Option MAIN_MODULE = text("--main-module", "MODULE[/CLASS]", false,
            "main module, from --module-jar or the JDK");
    public static final Option JVM_OPTION = text("--jvm-option", "OPT", true,
            "a java-options line (repeatable; " + String.join(", ", Checks.MACROS) + " allowed);\n"
                    + "start-up levers, each with a cost to weigh: -XX:TieredStopAtLevel=1\n"
                    + "(C1 only: slower once running), -XX:+UseSerialGC (longer pauses of a\n"
                    + "large heap), -XX:-UsePerfData (hidden from jps and jstat)");
    public static final Option ARG = text("--arg", "ARG", true,
            "a default argument (repeatable; the same macros allowed)");
    public static final Option SPLASH = path("--splash", "FILE", false,
            "PNG, GIF or JPEG copied to Contents/app, app.splash=$APPDIR/<file>");
    public static final Option SPLASH_FROM_ICON = flag("--splash-from-icon",
            "a splash screen made from --icon: the icon centred on a plain background,\n"
                    + "the application's name beneath it (closes when the first window opens)");
    public static final Option APP_CONTENT = path("--app-content", "PATH", true,
            "a file or directory copied into Contents/app under its own name, links\n"
                    + "and modes kept, so options and arguments reach it as\n"
                    + "$APPDIR/<name> (repeatable)");
    public static final Option JDK = path("--jdk", "DIR", false,
            "JDK whose jlink/jdeps make the runtime (default: JAVA_HOME, else one found)");
    public static final Option MODULES = text("--modules", "LIST", false,
            "the runtime's modules exactly, comma-separated (default: what the jars and\n"
                    + "module descriptors need, with the service modules below)");
    public static final Option ADD_MODULES = text("--add-modules", "LIST", true,
            "modules added to those found (repeatable, comma-separated)");
    public static final Option COMPRESS = text("--compress", "zip-N", false,
            "jlink's compression of the runtime's modules, zip-0 (none) to zip-9\n"
                    + "(default zip-0: a smaller zip and disk image, a faster start; zip-6\n"
                    + "makes the installed bundle smaller, its download larger)");
    public static final Option NO_CACHE = flag("--no-cache",
            "link the runtime afresh, neither taking it from nor keeping it in the\n"
                    + "user's cache of runtimes (~/.cache/" + BuildFacts.PROGRAM + "/runtimes, on a Mac\n"
                    + "~/Library/Caches/" + BuildFacts.PROGRAM + "/runtimes; safe to delete)");
    public static final Option LOCALES = text("--locales", "LIST", false,
            "only these locales' data in the runtime, comma-separated language tags or\n"
                    + "ranges (en,ja,fr-*), by jlink's include-locales plugin; English stays");
    public static final Option JMODS = path("--jmods", "DIR", false,
            "the jmods of the JDK the runtime is for (a macOS JDK's, so that a Mac bundle\n"
                    + "made on Linux is as small as one made on a Mac): jlink links them, the\n"
                    + "modules chosen as for any bundle, with a JDK of their version (--jdk,\n"
                    + "else one found); a directory of them, a JDK holding one, or the\n"
                    + "vendor's .tar.gz of them");
    public static final Option RUNTIME_IMAGE = path("--runtime-image", "DIR", false,
            "a Java runtime used as it is instead of jlink's: a JDK or JRE home, a\n"
                    + "jlinked image or a macOS .jdk/.jre bundle; the launcher keeps only its\n"
                    + "architectures, and a runtime for another system is never run (a macOS\n"
                    + "bundle made on Linux)");
    public static final Option APP_VERSION = text("--app-version", "V", false,
            "app.version, CFBundleShortVersionString, CFBundleVersion: one to three\n"
                    + "non-negative integers separated by periods (default 1.0)");
    public static final Option ID = text("--id", "ID", false,
            "CFBundleIdentifier (default derived from the name)");
    public static final Option NAME = text("--name", "NAME", false,
            "the application's name (default: OUT's file name without .app)");
    public static final Option TRAIN = flag("--train",
            "run the application once with its default arguments to make the\n"
                    + "class-data archive or AOT cache, then prove the bundle accepts it\n"
                    + "after a move");
    public static final Option TRAIN_ARG = text("--train-arg", "ARG", true,
            "an argument of the training runs only, in place of the default\n"
                    + "arguments (repeatable; not written to the bundle)");
    public static final Option TRAIN_TIMEOUT = text("--train-timeout", "SECS", false,
            "bound of each training or proof run, 1 to " + TRAIN_MAX_SECONDS + " (default "
                    + TRAIN_DEFAULT_TIMEOUT + "); with\n"
                    + "--train-for, of the time a run takes to end after SIGTERM");
    public static final Option TRAIN_STDIN = path("--train-stdin", "FILE", false,
            "standard input of the training and proof runs (default: empty)");
    public static final Option TRAIN_FOR = text("--train-for", "SECS", false,
            "for an application that does not exit by itself (a desktop app): the\n"
                    + "training run is ended with SIGTERM SECS after its JVM is up, 1 to "
                    + TRAIN_MAX_SECONDS + ", and\n"
                    + "the proof run once the JVM has started with the archive");
    public static final Option TRAIN_EXIT = text("--train-exit", "N", true,
            "an exit status, 0 to 255, the training run may end with besides 0 (a\n"
                    + "test runner's 1; repeatable); any other fails the build");
    public static final Option TRAIN_DIR = runIn("--train-dir", "DIR",
            "the training and proof runs' working directory (default: an empty\n"
                    + "scratch directory of the tool's)");
    public static final Option TRAIN_LOG = written("--train-log", "FILE",
            "write the training and proof runs' output there (its first and last\n"
                    + "megabyte each), whatever the outcome");
    public static final Option LAUNCHER = path("--launcher", "FILE", false,
            "the launcher executable (default: the installed one)");
    public static final Option ENTITLEMENTS = path("--entitlements", "FILE", false,
            "the launcher's entitlements for signing (default: the installed ones)");
    public static final Option SIGN = text("--sign", "IDENTITY", false,
            "macOS: the signing identity (default \"-\", ad hoc)");
    public static final Option ICON = path("--icon", "FILE", false,
            "the application's icon: an .icns file, or a square PNG (1024 pixels is\n"
                    + "best, one below 512 is scaled up) made into one;\n"
                    + "Contents/Resources/Name.icns");
    public static final Option FILE_TYPE = fields("--file-type", true,
            "a document type it opens: ext=EXT (repeatable, no dot), name=TEXT,\n"
                    + "role=editor or viewer (default viewer), mime=TYPE, icon=FILE; a value\n"
                    + "holding a comma in double quotes (\"\" is one quote)");
    public static final Option URL_SCHEME = text("--url-scheme", "SCHEME", true,
            "a URL scheme it opens (repeatable)");
    public static final Option ADD_LAUNCHER = fields("--add-launcher", true,
            "another entry point, Contents/MacOS/NAME with Contents/app/NAME.cfg, sharing\n"
                    + "the jars and the runtime: name=NAME, main=CLASS or main-module=M[/C] or\n"
                    + "main-jar=JAR (default: the application's), jvm-option=OPT and arg=ARG\n"
                    + "(repeatable); it gets only its own options and arguments, and the\n"
                    + "runtime's base archive but no trained one (--train runs the main\n"
                    + "launcher)");
    public static final Option CATEGORY = text("--category", "NAME", false,
            "LSApplicationCategoryType: public.app-category.NAME, one of Apple's");
    public static final Option COPYRIGHT = text("--copyright", "TEXT", false,
            "NSHumanReadableCopyright");
    public static final Option UI_ELEMENT = flag("--ui-element",
            "LSUIElement: an application without a Dock icon, as menu-bar ones are");
    public static final Option PLIST = text("--plist", "KEY=VALUE", true,
            "a key of Info.plist with a string value, such as NSCameraUsageDescription\n"
                    + "(repeatable; not a key the tool writes, nor one macOS reads as a Boolean,\n"
                    + "number, array or dictionary)");
    public static final Option ENTITLEMENT = text("--entitlement", "KEY", true,
            "a boolean entitlement added to the launcher's, for the application and its\n"
                    + "runtime's executables, such as com.apple.security.device.camera");
    /**
     * The options that go with --sign-only: those of signing (the entitlements the bundle was
     * made with are not in it, so they are given again); --jdk picks the runtime that runs the tool.
     */
    public static final List<Option> SIGN_ONLY_WITH = List.of(SIGN, ENTITLEMENTS, ENTITLEMENT, JDK);
    public static final Option SIGN_ONLY = flag("--sign-only",
            "sign the bundle Name.app made elsewhere, inner to outer, and verify it\n"
                    + "(macOS; with " + others(SIGN_ONLY_WITH) + " only)");
    public static final Option ZIP = written("--zip", "FILE",
            "a zip of the finished (signed) bundle as ditto -c -k --keepParent makes it:\n"
                    + "the same bundle gives the same bytes");
    public static final Option DMG = written("--dmg", "FILE",
            "a disk image of the finished (signed) bundle beside a link to /Applications:\n"
                    + "made by hdiutil on macOS, by the tool itself elsewhere (the same bundle\n"
                    + "gives the same bytes); signed with the --sign identity, not ad hoc");
    public static final Option DMG_VOLUME = text("--dmg-volume", "NAME", false,
            "the disk image's volume name (default: the application's name)");
    public static final Option NOTARIZE = text("--notarize", "PROFILE", false,
            "macOS: submit the zip (the disk image, with --dmg) to Apple's notary\n"
                    + "service with the notarytool keychain profile, staple the ticket to it\n"
                    + "and to the bundle, and zip the bundle again");
    public static final Option FORCE = flag("--force",
            "replace OUT if it is an application bundle (its Info.plist says APPL and\n"
                    + "names its executable), and the --zip and --dmg files");
    public static final Option QUIET = flag("--quiet",
            "errors only: no progress lines on standard output");
    public static final Option VERSION = flag("--version",
            "print the tool's version and exit");
    public static final Option HELP = flag("--help",
            "this text (also -h)");

    /** The options with which a run makes no bundle: a build step that must make one refuses them. */
    public static final List<Option> NO_BUNDLE = List.of(HELP, VERSION, SIGN_ONLY);

    /** Every option, in the order of the help. */
    public static final List<Option> TABLE = List.of(
            JAR, REWRITE_CLASS_PATH, MODULE_JAR, MAIN, MAIN_MODULE, JVM_OPTION, ARG, SPLASH, SPLASH_FROM_ICON, APP_CONTENT, JDK, MODULES, ADD_MODULES, COMPRESS, NO_CACHE, LOCALES, JMODS, RUNTIME_IMAGE, APP_VERSION, ID, NAME, TRAIN, TRAIN_ARG, TRAIN_TIMEOUT, TRAIN_STDIN, TRAIN_FOR, TRAIN_EXIT, TRAIN_DIR, TRAIN_LOG, LAUNCHER, ENTITLEMENTS, SIGN, SIGN_ONLY, ICON, FILE_TYPE, URL_SCHEME, ADD_LAUNCHER, CATEGORY, COPYRIGHT, UI_ELEMENT, PLIST, ENTITLEMENT, ZIP, DMG, DMG_VOLUME, NOTARIZE, FORCE, QUIET, VERSION, HELP);

    public static final String USAGE = "usage: " + BuildFacts.PROGRAM + " [options] OUT/Name.app\n"
            + signOnlyUsage("       " + BuildFacts.PROGRAM + " ")
            + "       " + BuildFacts.PROGRAM + " @FILE ...";

    /**
     * The usage line of --sign-only, "PREFIX--sign-only [--sign IDENTITY]... Name.app", its
     * options as the table gives them, wrapped under it.
     */
    private static String signOnlyUsage(String prefix) {
        List<String> words = new ArrayList<>(List.of(SIGN_ONLY.name()));
        for (Option o : SIGN_ONLY_WITH) {
            words.add("[" + o.name() + (o.takesValue() ? " " + o.valueName() : "") + "]" + (o.repeatable() ? "..." : ""));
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
    record Rule(Option option, Option other, boolean needs, String message) {}

    /** How the options of the table go together, checked before anything else. */
    static final List<Rule> RULES = List.of(
            needs(TRAIN_ARG, TRAIN),
            needs(TRAIN_STDIN, TRAIN),
            needs(TRAIN_FOR, TRAIN),
            needs(TRAIN_EXIT, TRAIN),
            needs(TRAIN_DIR, TRAIN),
            needs(TRAIN_LOG, TRAIN),
            new Rule(MAIN, MAIN_MODULE, false, "give " + MAIN + " or " + MAIN_MODULE + ", not both"),
            notWithRuntimeImage(MODULES),
            notWithRuntimeImage(ADD_MODULES),
            notWithRuntimeImage(COMPRESS),
            notWithRuntimeImage(LOCALES),
            notWithRuntimeImage(NO_CACHE),
            notWithRuntimeImage(JMODS),
            new Rule(SPLASH_FROM_ICON, ICON, true,
                    SPLASH_FROM_ICON + " needs " + ICON + ": the splash is made from the application's icon"),
            new Rule(SPLASH, SPLASH_FROM_ICON, false, "give " + SPLASH + " or " + SPLASH_FROM_ICON + ", not both"),
            needs(DMG_VOLUME, DMG));

    /** Options as the help and the refusals name them: "--a, --b and --c". */
    private static String others(List<Option> others) {
        List<String> names = others.stream().map(Option::name).toList();
        return String.join(", ", names.subList(0, names.size() - 1)) + " and " + names.get(names.size() - 1);
    }

    private static Rule needs(Option option, Option other) {
        return new Rule(option, other, true, option + " needs " + other);
    }

    private static Rule notWithRuntimeImage(Option option) {
        return new Rule(option, RUNTIME_IMAGE, false,
                option + " cannot be given with " + RUNTIME_IMAGE + ": that runtime is used as it is");
    }

    /** Refuses options that do not go together, as a usage error. */
    public static void checkCombinations(Parsed p) {
        if (p.has(SIGN_ONLY)) {
            for (String name : p.values().keySet()) {
                Option o = find(name);
                if (o != SIGN_ONLY && !SIGN_ONLY_WITH.contains(o) && o != QUIET) {
                    throw new UsageException(name + " cannot be given with " + SIGN_ONLY + " (only "
                            + others(SIGN_ONLY_WITH) + ")");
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

        public boolean has(Option o) {
            return values.containsKey(o.name());
        }

        /** The last value given (a non-repeatable option given twice keeps the later one). */
        public Optional<String> value(Option o) {
            List<String> all = values.get(o.name());
            return all == null ? Optional.empty() : Optional.of(all.get(all.size() - 1));
        }

        public List<String> all(Option o) {
            return values.getOrDefault(o.name(), List.of());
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
                name = HELP.name();
            }
            Option option = find(name);
            if (option == null) {
                String meant = Spelling.closest(name, TABLE.stream().map(Option::name).toList())
                        .map(o -> " (did you mean " + o + "?)").orElse(" (see " + HELP + ")");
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
