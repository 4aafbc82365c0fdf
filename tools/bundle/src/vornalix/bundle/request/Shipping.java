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
        String iconFile = p.has("--icon") ? name + ".icns" : null;
        if (iconFile != null) {
            icons.put(iconFile, Icns.of("--icon", Path.of(p.value("--icon").get()), notices::add));
        }
        List<DocumentTypes.DocumentType> types = p.all(DocumentTypes.OPTION).stream()
                .map(DocumentTypes::parse).toList();
        DocumentTypes.checkAll(types);
        BundleNames resources = new BundleNames("Contents/Resources/");
        if (iconFile != null) {
            resources.own(iconFile, "the application's icon");
        }
        for (DocumentTypes.DocumentType t : types) {
            text(DocumentTypes.OPTION + " " + t.value(), t.name());
            if (t.icon().isPresent()) {
                resources.claim(t.iconFile(), DocumentTypes.OPTION + " " + t.value(),
                        "the icon of " + DocumentTypes.OPTION + " " + t.value());
            }
        }
        // Whether it goes with the other options is checked with the command line.
        Map<String, byte[]> splashFiles = p.has(IconSplash.OPTION) ? IconSplash.make(name, icons.get(iconFile)) : Map.of();
        icons.putAll(DocumentTypes.icons(types, notices::add));
        UrlSchemes.check(p.all(UrlSchemes.OPTION));

        List<ExtraLauncher> launchers = p.all(ExtraLauncher.OPTION).stream().map(ExtraLauncher::parse).toList();
        ExtraLauncher.checkNames(name, launchers);
        for (ExtraLauncher l : launchers) {
            l.mainJarIn(jarNames);
            for (String o : l.javaOptions()) {
                if (!o.startsWith("-")) {
                    throw new BundleException(ExtraLauncher.OPTION + " " + l.value() + ": jvm-option=" + o
                            + " is not a Java option (it begins with '-')");
                }
            }
            String bad = Checks.badCharacter(l.name());
            if (bad != null) {
                throw new BundleException(ExtraLauncher.OPTION + " " + l.value() + ": the name must not contain " + bad);
            }
        }

        String category = p.value("--category").map(InfoKeys::category).orElse(null);
        String copyright = p.value("--copyright").orElse(null);
        if (copyright != null) {
            text("--copyright " + copyright, copyright);
        }
        Map<String, String> strings = InfoKeys.extraStrings(p.all("--plist"), toolKeys);
        strings.forEach((k, v) -> text("--plist " + k + "=" + v, k + v));

        Path zip = p.value("--zip").map(z -> Placement.fileTarget("--zip", z, p.has("--force"))).orElse(null);
        DiskImageRequest dmg = DiskImageRequest.from(p, name, zip, env);
        Notary notary = p.value(Notary.OPTION).map(profile -> Notary.find(profile, env.get("PATH"))).orElse(null);
        AppContent appContent = AppContent.check(p.all(AppContent.OPTION),
                app.appNames(training, launchers, splashFiles.keySet()), where.parent());
        if (dmg != null) {
            Map<String, Path> shipped = new LinkedHashMap<>();
            app.jars().forEach(j -> shipped.put("--jar " + j, j));
            app.moduleJars().forEach(j -> shipped.put("--module-jar " + j, j));
            appContent.items().forEach(i -> shipped.put(AppContent.OPTION + " " + i.given(), i.source()));
            dmg.checkSizes(shipped);
        }
        return new Shipping(iconFile, types, icons, p.all(UrlSchemes.OPTION), launchers, category, copyright,
                p.has("--ui-element"), strings, appContent, zip, notary, dmg, splashFiles, notices);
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
        if (iconFile != null) {
            entries.put("CFBundleIconFile", iconFile);
        }
        entries.putAll(DocumentTypes.plistEntries(documentTypes, appId));
        entries.putAll(UrlSchemes.plistEntries(urlSchemes, appId));
        entries.putAll(InfoKeys.plistEntries(category, copyright, uiElement, plistStrings));
        return entries;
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
