// What a bundle carries for its users, checked before anything is made: icons, documents and
// URL schemes, extra entry points, Info.plist keys, the shipped content, the zip, the disk image
// and notarization.
package vornalix.bundle;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * The checked shipping options. {@code iconFile} (the application's icon in Contents/Resources),
 * {@code category}, {@code copyright}, {@code zip}, {@code notary} and {@code dmg} are null when
 * not given; {@code icons} holds the bytes of every .icns file of Contents/Resources by name;
 * {@code appContent} is what --app-content ships in Contents/app, and {@code splashFiles} the
 * splash screen made from the icon, by file name; {@code notices} the informational lines of
 * the icons.
 */
record Shipping(String iconFile, List<DocumentTypes.DocumentType> documentTypes, Map<String, byte[]> icons,
        List<String> urlSchemes, List<ExtraLauncher> launchers, String category, String copyright,
        boolean uiElement, Map<String, String> plistStrings, AppContent appContent, Path zip,
        Notary notary, DiskImage dmg, Map<String, byte[]> splashFiles, List<String> notices) {

    Shipping {
        documentTypes = List.copyOf(documentTypes);
        icons = Collections.unmodifiableMap(new LinkedHashMap<>(icons));
        urlSchemes = List.copyOf(urlSchemes);
        launchers = List.copyOf(launchers);
        plistStrings = Collections.unmodifiableMap(new LinkedHashMap<>(plistStrings));
        splashFiles = Collections.unmodifiableMap(new LinkedHashMap<>(splashFiles));
        notices = List.copyOf(notices);
    }

    /** Checks the options for the application {@code app} made at {@code where}. */
    static Shipping from(Options.Parsed p, Destination where, Application app, TrainingPlan training,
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
        DiskImage dmg = DiskImage.from(p, name, zip, env);
        Notary notary = p.value(Notary.OPTION).map(profile -> Notary.find(profile, env.get("PATH"))).orElse(null);
        AppContent appContent = AppContent.check(p.all(AppContent.OPTION),
                app.appNames(training, launchers, splashFiles.keySet()), where.parent());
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
    Map<String, Object> plistEntries(String appId) {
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
    void writeIcons(Path contents) {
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

    /**
     * The disk image of the signed bundle, notarized when asked (the image is what is
     * submitted, and the ticket is stapled to it and to the bundle): made beside its place, so
     * that it is put in place with the bundle by a rename. Empty when not asked for.
     */
    List<Workspace.Staged> stageDmg(Workspace ws, String identity, Output output) {
        if (dmg == null) {
            return List.of();
        }
        return List.of(new Workspace.Staged(dmg.stage(ws, identity, notary, output), dmg.file(),
                "made the disk image " + dmg.file()));
    }

    /**
     * The zip of the signed bundle, notarized and made again with the stapled ticket when asked
     * (unless the disk image was notarized: the bundle has its ticket then): made beside its
     * place (in the workspace without --zip), so that it is put in place with the bundle by a
     * rename. Empty when no zip is to be placed. The stapled ticket gets the bundle's
     * {@code time} and modes too.
     */
    List<Workspace.Staged> stageZip(Workspace ws, String name, FileTime time, Output output) {
        long started = System.nanoTime();
        boolean notarize = notary != null && dmg == null;
        if (zip == null && !notarize) {
            return List.of();
        }
        Path staged = zip != null ? ws.stageBeside(zip) : ws.spare("zip").resolve(name + ".zip");
        FileOps.makeDirs(staged.getParent());
        BundleZip.write(ws.bundle, staged);
        if (notarize) {
            notary.notarize(staged, ws.bundle, output);
            BundleTimes.stamp(ws.bundle, time);
            FileOps.settleModes(ws.bundle);
            BundleZip.write(ws.bundle, staged);
        }
        return zip != null
                ? List.of(new Workspace.Staged(staged, zip, "zip: " + zip + " (" + Output.seconds(System.nanoTime() - started) + ")"))
                : List.of();
    }
}
