// The documents an application opens: --file-type values, and the Info.plist entries that make
// Finder offer the application for them.
package vornalix.bundle.mac;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Optional;
import java.util.Set;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.base.Checks;
import vornalix.bundle.base.Fields;

/**
 * Document types. An extension the system already has a type for is declared by that type; the
 * others of a document type get one exported type under the application's identifier,
 * conforming to public.data, which the application owns.
 */
public final class DocumentTypes {
    /** The Info.plist keys of the document types the application opens, and of those it declares. */
    public static final String DOCUMENT_TYPES_KEY = "CFBundleDocumentTypes";
    public static final String EXPORTED_TYPES_KEY = "UTExportedTypeDeclarations";
    private static final Set<String> KEYS = Set.of("ext", "name", "role", "mime", "icon");
    private static final Map<String, String> ROLES = Map.of("editor", "Editor", "viewer", "Viewer");

    /** Extensions of the system's own types (lower case) and those types. */
    static final Map<String, String> SYSTEM_TYPES = Map.ofEntries(
            Map.entry("txt", "public.plain-text"), Map.entry("text", "public.plain-text"),
            Map.entry("html", "public.html"), Map.entry("htm", "public.html"),
            Map.entry("xml", "public.xml"), Map.entry("json", "public.json"),
            Map.entry("csv", "public.comma-separated-values-text"),
            Map.entry("rtf", "public.rtf"), Map.entry("pdf", "com.adobe.pdf"),
            Map.entry("png", "public.png"), Map.entry("jpg", "public.jpeg"),
            Map.entry("jpeg", "public.jpeg"), Map.entry("gif", "com.compuserve.gif"),
            Map.entry("tif", "public.tiff"), Map.entry("tiff", "public.tiff"),
            Map.entry("bmp", "com.microsoft.bmp"), Map.entry("svg", "public.svg-image"),
            Map.entry("heic", "public.heic"), Map.entry("icns", "com.apple.icns"),
            Map.entry("mp3", "public.mp3"), Map.entry("mp4", "public.mpeg-4"),
            Map.entry("mov", "com.apple.quicktime-movie"),
            Map.entry("wav", "com.microsoft.waveform-audio"),
            Map.entry("zip", "public.zip-archive"), Map.entry("jar", "com.sun.java-archive"),
            Map.entry("java", "com.sun.java-source"), Map.entry("c", "public.c-source"),
            Map.entry("h", "public.c-header"), Map.entry("sh", "public.shell-script"),
            Map.entry("py", "public.python-script"), Map.entry("yaml", "public.yaml"),
            Map.entry("yml", "public.yaml"), Map.entry("md", "net.daringfireball.markdown"));

    /** One value of {@code option}, which the refusals name. */
    public record DocumentType(String option, String value, String name, String role, List<String> extensions,
                        List<String> mimeTypes, Optional<Path> icon) {
        /** The icon's file name in Contents/Resources. */
        public String iconFile() {
            return extensions.get(0).toLowerCase(Locale.ROOT) + ".icns";
        }
    }

    private DocumentTypes() {}

    public static DocumentType parse(String option, String value) {
        Fields fields = Fields.parse(option, value, KEYS);
        List<String> extensions = fields.all("ext");
        if (extensions.isEmpty()) {
            throw fields.refuse("no \"ext=\" field");
        }
        for (String ext : extensions) {
            if (ext.isEmpty()) {
                throw fields.refuse("an empty extension");
            }
            if (ext.chars().anyMatch(c -> c == '.' || c == '/' || c == '\\' || c == ':')) {
                throw fields.refuse("extension \"" + ext
                        + "\": give it without the dot, and with no path separator");
            }
            if (ext.chars().anyMatch(c -> c <= ' ' || c == 0x7f)) {
                throw fields.refuse("extension \"" + ext + "\" holds a space or control character");
            }
            String bad = Checks.badCharacter(ext);
            if (bad != null) {
                throw fields.refuse("extension \"" + ext + "\" holds " + bad);
            }
        }
        String name = fields.required("name");
        if (name.isBlank()) {
            throw fields.refuse("an empty \"name=\"");
        }
        String role = fields.optional("role").orElse("viewer");
        if (!ROLES.containsKey(role)) {
            throw fields.refuse("role \"" + role + "\" is neither editor nor viewer");
        }
        List<String> mimes = fields.all("mime");
        for (String mime : mimes) {
            if (!mime.matches("[!#$&^_.+\\-\\w]+/[!#$&^_.+\\-\\w]+")) {
                throw fields.refuse("\"" + mime + "\" is not a MIME type (type/subtype)");
            }
        }
        Optional<Path> icon = fields.optional("icon").map(Path::of);
        return new DocumentType(option, value, name, ROLES.get(role), extensions, mimes, icon);
    }

    /** Refuses an extension declared twice, compared as a Mac compares file names. */
    public static void checkAll(List<DocumentType> types) {
        Map<String, DocumentType> seen = new HashMap<>();
        for (DocumentType type : types) {
            for (String ext : type.extensions()) {
                DocumentType earlier = seen.putIfAbsent(BundleNames.key(ext), type);
                if (earlier != null) {
                    throw new BundleException(type.option() + " " + type.value() + ": extension \"" + ext
                            + "\" is declared already" + (earlier == type ? "" : " by " + earlier.option() + " "
                            + earlier.value()));
                }
            }
        }
    }

    private static Map<String, Object> document(DocumentType type, List<String> contentTypes, String rank) {
        Map<String, Object> document = new LinkedHashMap<>();
        document.put("CFBundleTypeName", type.name());
        document.put("CFBundleTypeRole", type.role());
        document.put("LSItemContentTypes", contentTypes);
        document.put("LSHandlerRank", rank);
        type.icon().ifPresent(icon -> document.put("CFBundleTypeIconFile", type.iconFile()));
        return document;
    }

    /**
     * The exported type's identifier: the application's, then the extension with what an
     * identifier cannot hold as '-'; a number follows when another type has that already.
     */
    private static String uniqueId(String appId, String ext, Set<String> taken) {
        String base = appId + "." + ext.toLowerCase(Locale.ROOT).replaceAll("[^a-z0-9-]", "-");
        String id = base;
        for (int n = 2; !taken.add(id); n++) {
            id = base + "-" + n;
        }
        return id;
    }

    /** The .icns bytes of each type's icon, by file name in Contents/Resources. */
    public static Map<String, byte[]> icons(List<DocumentType> types, java.util.function.Consumer<String> notice) {
        Map<String, byte[]> icons = new LinkedHashMap<>();
        for (DocumentType type : types) {
            type.icon().ifPresent(icon -> icons.put(type.iconFile(),
                    Icns.of(type.option() + " " + type.value() + ": icon", icon, notice)));
        }
        return icons;
    }

    /**
     * The Info.plist entries of the types: CFBundleDocumentTypes, and UTExportedTypeDeclarations
     * when any extension has no system type. Values are String, List and Map.
     */
    public static Map<String, Object> plistEntries(List<DocumentType> types, String appId) {
        List<Object> documents = new ArrayList<>();
        List<Object> exported = new ArrayList<>();
        Set<String> ids = new java.util.HashSet<>();
        for (DocumentType type : types) {
            List<String> systemTypes = new ArrayList<>();
            List<String> own = new ArrayList<>();
            for (String ext : type.extensions()) {
                String system = SYSTEM_TYPES.get(ext.toLowerCase(Locale.ROOT));
                if (system == null) {
                    own.add(ext);
                } else if (!systemTypes.contains(system)) {
                    systemTypes.add(system);
                }
            }
            // The application owns its own types; for the system's it is one choice among
            // others. The rank is one per entry, so a type with both has an entry for each.
            if (!own.isEmpty()) {
                String id = uniqueId(appId, own.get(0), ids);
                Map<String, Object> tags = new LinkedHashMap<>();
                tags.put("public.filename-extension", own);
                if (!type.mimeTypes().isEmpty()) {
                    tags.put("public.mime-type", type.mimeTypes());
                }
                Map<String, Object> declaration = new LinkedHashMap<>();
                declaration.put("UTTypeIdentifier", id);
                declaration.put("UTTypeDescription", type.name());
                declaration.put("UTTypeConformsTo", List.of("public.data"));
                declaration.put("UTTypeTagSpecification", tags);
                type.icon().ifPresent(icon -> declaration.put("UTTypeIconFile", type.iconFile()));
                exported.add(declaration);
                documents.add(document(type, List.of(id), "Owner"));
            }
            if (!systemTypes.isEmpty()) {
                documents.add(document(type, systemTypes, "Alternate"));
            }
        }
        Map<String, Object> entries = new LinkedHashMap<>();
        if (!documents.isEmpty()) {
            entries.put(DOCUMENT_TYPES_KEY, documents);
        }
        if (!exported.isEmpty()) {
            entries.put(EXPORTED_TYPES_KEY, exported);
        }
        return entries;
    }
}
