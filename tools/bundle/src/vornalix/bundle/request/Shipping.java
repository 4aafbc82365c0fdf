// What a bundle carries for its users, checked before anything is made: icons, documents and
// URL schemes, extra entry points, Info.plist keys, the shipped content, the zip, the disk image
// and notarization.
package vornalix.bundle.request;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.function.BiFunction;
import java.util.stream.Collectors;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Checks;
import vornalix.bundle.files.FileOps;
import vornalix.bundle.mac.BundleNames;
import vornalix.bundle.mac.DocumentTypes;
import vornalix.bundle.mac.Icns;
import vornalix.bundle.mac.IconSplash;
import vornalix.bundle.mac.InfoKeys;
import vornalix.bundle.mac.InfoPlist;
import vornalix.bundle.mac.UrlSchemes;
import vornalix.bundle.options.Options;
import vornalix.bundle.place.Placement;
import vornalix.bundle.sign.Notary;

/**
 * The checked shipping options. {@code iconFile} (the application's icon in Contents/Resources),
 * {@code category}, {@code copyright}, {@code zip}, {@code notary} and {@code dmg} are null when
 * not given; {@code icons} holds the bytes of every .icns file of Contents/Resources by name;
 * {@code appContent} is what --app-content ships in Contents/app, and {@code splashFiles} the
 * splash screen made from the icon, by file name; {@code notices} the informational lines of
 * the icons.
 */
public record Shipping(String iconFile, List<DocumentTypes.DocumentType> documentTypes, Map<String, byte[]> icons,
        List<String> urlSchemes, List<ExtraLauncher> launchers, String category, String copyright,
        boolean uiElement, Map<String, String> plistStrings, AppContent appContent, Path zip,
        Notary notary, DiskImageRequest dmg, Map<String, byte[]> splashFiles, List<String> notices) {

    /** An Info.plist key an option sets, and its value of a bundle's shipping and its identifier (null: not written). */
    private record OptionKey(String key, Options.Option option, BiFunction<Shipping, String, Object> value) {}

    /** In the order written, after the keys the tool writes itself and before those of --plist. */
    private static final List<OptionKey> OPTION_KEY_LIST = List.of(
            new OptionKey("CFBundleIconFile", Options.ICON, (s, id) -> s.iconFile()),
            new OptionKey(DocumentTypes.DOCUMENT_TYPES_KEY, Options.FILE_TYPE,
                    (s, id) -> DocumentTypes.plistEntries(s.documentTypes(), id).get(DocumentTypes.DOCUMENT_TYPES_KEY)),
            new OptionKey(DocumentTypes.EXPORTED_TYPES_KEY, Options.FILE_TYPE,
                    (s, id) -> DocumentTypes.plistEntries(s.documentTypes(), id).get(DocumentTypes.EXPORTED_TYPES_KEY)),
            new OptionKey(UrlSchemes.URL_TYPES_KEY, Options.URL_SCHEME,
                    (s, id) -> UrlSchemes.plistEntries(s.urlSchemes(), id).get(UrlSchemes.URL_TYPES_KEY)),
            new OptionKey(InfoKeys.CATEGORY_KEY, Options.CATEGORY, (s, id) -> s.infoKey(InfoKeys.CATEGORY_KEY)),
            new OptionKey(InfoKeys.COPYRIGHT_KEY, Options.COPYRIGHT, (s, id) -> s.infoKey(InfoKeys.COPYRIGHT_KEY)),
            new OptionKey(InfoKeys.UI_ELEMENT_KEY, Options.UI_ELEMENT, (s, id) -> s.infoKey(InfoKeys.UI_ELEMENT_KEY)));

    /** The Info.plist keys that options write, and the option that writes each. */
    public static final Map<String, String> OPTION_KEYS = OPTION_KEY_LIST.stream()
            .collect(Collectors.toUnmodifiableMap(OptionKey::key, k -> k.option().name()));

    public Shipping {
        documentTypes = List.copyOf(documentTypes);
        icons = Collections.unmodifiableMap(new LinkedHashMap<>(icons));
        urlSchemes = List.copyOf(urlSchemes);
        launchers = List.copyOf(launchers);
        plistStrings = Collections.unmodifiableMap(new LinkedHashMap<>(plistStrings));
        splashFiles = Collections.unmodifiableMap(new LinkedHashMap<>(splashFiles));
        notices = List.copyOf(notices);
    }

    /** Checks the options for the application {@code app} made at {@code where}. */
    public static Shipping from(Options.Parsed p, Destination where, Application app, TrainingPlan training,
                         Map<String, String> env) {
        Path out = where.out();
        String name = app.name();
        List<String> jarNames = app.jarNames();
        Set<String> toolKeys = InfoPlist.APPLICATION_KEYS;
        Map<String, byte[]> icons = new LinkedHashMap<>();
        List<String> notices = new java.util.ArrayList<>();
        String iconFile = p.has(Options.ICON) ? name + ".icns" : null;
        if (iconFile != null) {
            icons.put(iconFile, Icns.of(Options.ICON.name(), Path.of(p.value(Options.ICON).get()), notices::add));
        }
        List<DocumentTypes.DocumentType> types = p.all(Options.FILE_TYPE).stream()
                .map(v -> DocumentTypes.parse(Options.FILE_TYPE.name(), v)).toList();
        DocumentTypes.checkAll(types);
        BundleNames resources = new BundleNames("Contents/Resources/");
        if (iconFile != null) {
            resources.own(iconFile, "the application's icon");
        }
        for (DocumentTypes.DocumentType t : types) {
            text(Options.FILE_TYPE + " " + t.value(), t.name());
            if (t.icon().isPresent()) {
                resources.claim(t.iconFile(), Options.FILE_TYPE + " " + t.value(),
                        "the icon of " + Options.FILE_TYPE + " " + t.value());
            }
        }
        // Whether it goes with the other options is checked with the command line.
        Map<String,
                byte[]> splashFiles = p.has(Options.SPLASH_FROM_ICON) ? IconSplash.make(Options.SPLASH_FROM_ICON.name(), name, icons.get(iconFile)) : Map.of();
        icons.putAll(DocumentTypes.icons(types, notices::add));
        UrlSchemes.check(Options.URL_SCHEME.name(), p.all(Options.URL_SCHEME));

        List<ExtraLauncher> launchers = p.all(Options.ADD_LAUNCHER).stream().map(ExtraLauncher::parse).toList();
        ExtraLauncher.checkNames(name, launchers);
        for (ExtraLauncher l : launchers) {
            l.mainJarIn(jarNames);
            for (String o : l.javaOptions()) {
                if (!o.startsWith("-")) {
                    throw new BundleException(Options.ADD_LAUNCHER + " " + l.value() + ": jvm-option=" + o
                            + " is not a Java option (it begins with '-')");
                }
            }
            String bad = Checks.badCharacter(l.name());
            if (bad != null) {
                throw new BundleException(Options.ADD_LAUNCHER + " " + l.value() + ": the name must not contain "
                        + bad);
            }
        }

        String category = p.value(Options.CATEGORY).map(c -> InfoKeys.category(Options.CATEGORY.name(),
                c)).orElse(null);
        String copyright = p.value(Options.COPYRIGHT).orElse(null);
        if (copyright != null) {
            text(Options.COPYRIGHT + " " + copyright, copyright);
        }
        Map<String, String> strings = InfoKeys.extraStrings(Options.PLIST.name(), p.all(Options.PLIST), toolKeys,
                OPTION_KEYS);
        strings.forEach((k, v) -> text(Options.PLIST + " " + k + "=" + v, k + v));

        Path zip = p.value(Options.ZIP)
                .map(z -> Placement.fileTarget(Options.ZIP.name(), z, Options.FORCE.name(), p.has(Options.FORCE)))
                .orElse(null);
        DiskImageRequest dmg = DiskImageRequest.from(p, name, zip, env);
        Notary notary = p.value(Options.NOTARIZE).map(profile -> Notary.find(Options.NOTARIZE.name(), profile,
                env.get("PATH"))).orElse(null);
        AppContent appContent = AppContent.check(p.all(Options.APP_CONTENT),
                app.appNames(training, launchers, splashFiles.keySet()), where.parent());
        if (dmg != null) {
            Map<String, Path> shipped = new LinkedHashMap<>();
            app.jars().forEach(j -> shipped.put(Options.JAR + " " + j, j));
            app.moduleJars().forEach(j -> shipped.put(Options.MODULE_JAR + " " + j, j));
            appContent.items().forEach(i -> shipped.put(Options.APP_CONTENT + " " + i.given(), i.source()));
            dmg.checkSizes(shipped);
        }
        return new Shipping(iconFile, types, icons, p.all(Options.URL_SCHEME), launchers, category, copyright,
                p.has(Options.UI_ELEMENT), strings, appContent, zip, notary, dmg, splashFiles, notices);
    }

    /** Text for the property list: what XML cannot hold is refused. */
    private static void text(String what, String text) {
        String bad = Checks.badCharacter(text);
        if (bad != null) {
            throw new BundleException(Checks.printable(what) + ": must not contain " + bad);
        }
    }

    /** The Info.plist entries of these options, after the ones the tool writes itself. */
    public Map<String, Object> plistEntries(String appId) {
        Map<String, Object> entries = new LinkedHashMap<>();
        for (OptionKey k : OPTION_KEY_LIST) {
            Object value = k.value().apply(this, appId);
            if (value != null) {
                entries.put(k.key(), value);
            }
        }
        entries.putAll(plistStrings);
        return entries;
    }

    /** The value InfoKeys gives {@code key} from the category, copyright and menu-bar options, or null. */
    private Object infoKey(String key) {
        return InfoKeys.plistEntries(category, copyright, uiElement, Map.of()).get(key);
    }

    /** Writes the icons to Contents/Resources. */
    public void writeIcons(Path contents) {
        if (icons.isEmpty()) {
            return;
        }
        Path resources = contents.resolve("Resources");
        FileOps.makeDirs(resources);
        icons.forEach((file, bytes) -> {
            try {
                Files.write(resources.resolve(file), bytes);
            } catch (IOException e) {
                throw new BundleException("cannot write " + resources.resolve(file) + ": " + FileOps.reason(e));
            }
        });
    }
}
