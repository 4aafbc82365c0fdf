// Unit checks of document types: the Info.plist entries for system and own extensions, the
// icons, and every refusal.
package vornalix.bundle.mac;

import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.testing.Check;
import vornalix.bundle.testing.TempDir;

final class DocumentTypesTest {
    public static void main(String[] args) throws Exception {
        entries();
        icons();
        refused();
        Check.done();
    }

    private static void entries() {
        Check.run("own, system and mixed types", () -> {
            List<DocumentTypes.DocumentType> types = List.of(
                    DocumentTypes.parse("--file-type", "ext=vxdoc,ext=VXD,name=Sample document,role=editor,mime=application/x-vxdoc"),
                    DocumentTypes.parse("--file-type", "ext=png,ext=JPG,ext=jpeg,name=\"Images, raster\""),
                    DocumentTypes.parse("--file-type", "ext=txt,ext=my_notes,name=Notes"));
            DocumentTypes.checkAll(types);
            Map<String, Object> want = Map.of(
                    "CFBundleDocumentTypes", List.of(
                            Map.of("CFBundleTypeName", "Sample document", "CFBundleTypeRole", "Editor",
                                    "LSItemContentTypes", List.of("com.example.app.vxdoc"),
                                    "LSHandlerRank", "Owner"),
                            Map.of("CFBundleTypeName", "Images, raster", "CFBundleTypeRole", "Viewer",
                                    "LSItemContentTypes", List.of("public.png", "public.jpeg"),
                                    "LSHandlerRank", "Alternate"),
                            // Its own type it owns; the system's it is only one choice for.
                            Map.of("CFBundleTypeName", "Notes", "CFBundleTypeRole", "Viewer",
                                    "LSItemContentTypes", List.of("com.example.app.my-notes"),
                                    "LSHandlerRank", "Owner"),
                            Map.of("CFBundleTypeName", "Notes", "CFBundleTypeRole", "Viewer",
                                    "LSItemContentTypes", List.of("public.plain-text"),
                                    "LSHandlerRank", "Alternate")),
                    "UTExportedTypeDeclarations", List.of(
                            Map.of("UTTypeIdentifier", "com.example.app.vxdoc",
                                    "UTTypeDescription", "Sample document",
                                    "UTTypeConformsTo", List.of("public.data"),
                                    "UTTypeTagSpecification", Map.of(
                                            "public.filename-extension", List.of("vxdoc", "VXD"),
                                            "public.mime-type", List.of("application/x-vxdoc"))),
                            Map.of("UTTypeIdentifier", "com.example.app.my-notes",
                                    "UTTypeDescription", "Notes",
                                    "UTTypeConformsTo", List.of("public.data"),
                                    "UTTypeTagSpecification", Map.of(
                                            "public.filename-extension", List.of("my_notes")))));
            Check.eq(want, DocumentTypes.plistEntries(types, "com.example.app"), "entries");
        });
        Check.run("only system types: nothing exported", () -> {
            Map<String, Object> entries = DocumentTypes.plistEntries(
                    List.of(DocumentTypes.parse("--file-type", "ext=pdf,name=PDF")), "a.b");
            Check.eq(List.of("CFBundleDocumentTypes"), List.copyOf(entries.keySet()), "keys");
        });
        Check.eq(Map.of(), DocumentTypes.plistEntries(List.of(), "a.b"), "no types, no entries");
        Check.run("exported identifiers are unique", () -> {
            List<DocumentTypes.DocumentType> types = List.of(DocumentTypes.parse("--file-type", "ext=a_b,name=A"),
                    DocumentTypes.parse("--file-type", "ext=a+b,name=B"), DocumentTypes.parse("--file-type", "ext=a-b-2,name=C"),
                    DocumentTypes.parse("--file-type", "ext=\u00fc,name=D"), DocumentTypes.parse("--file-type", "ext=\u00f6,name=E"));
            DocumentTypes.checkAll(types);
            @SuppressWarnings("unchecked")
            List<Map<String, Object>> exported = (List<Map<String, Object>>) DocumentTypes.plistEntries(types, "App")
                    .get("UTExportedTypeDeclarations");
            Check.eq(List.of("App.a-b", "App.a-b-2", "App.a-b-2-2", "App.-", "App.--2"),
                    exported.stream().map(d -> d.get("UTTypeIdentifier")).toList(), "identifiers");
        });
    }

    private static void icons() throws Exception {
        try (TempDir tmp = new TempDir()) {
            Path dir = tmp.path;
            Path png = IcnsTest.png(dir, "doc.png", 512, 512, 0xff00ff00);
            DocumentTypes.DocumentType type = DocumentTypes.parse("--file-type", "ext=VxDoc,name=Doc,icon=" + png);
            Map<String, byte[]> icons = DocumentTypes.icons(List.of(type), n -> {});
            Check.eq(List.of("vxdoc.icns"), List.copyOf(icons.keySet()), "icon file name");
            Check.eq(10, IcnsTest.read(icons.get("vxdoc.icns")).size(), "icon entries");
            @SuppressWarnings("unchecked")
            Map<String, Object> document = (Map<String, Object>) ((List<Object>) DocumentTypes
                    .plistEntries(List.of(type), "a.b").get("CFBundleDocumentTypes")).get(0);
            Check.eq("vxdoc.icns", document.get("CFBundleTypeIconFile"), "document icon");
            Path missing = dir.resolve("none.png");
            Check.fails(BundleException.class,
                    "--file-type ext=a,name=A,icon=" + missing + ": icon " + missing + ": no such file",
                    "missing icon", () -> DocumentTypes.icons(List.of(
                            DocumentTypes.parse("--file-type", "ext=a,name=A,icon=" + missing)), n -> {}));
        }
    }

    private static void refused() {
        record Case(String value, String why) {}
        List<Case> cases = List.of(
                new Case("name=Doc", "no \"ext=\" field"),
                new Case("ext=a", "no \"name=\" field"),
                new Case("ext=a,name= ", "an empty \"name=\""),
                new Case("ext=,name=Doc", "an empty extension"),
                new Case("ext=.vxdoc,name=Doc", "extension \".vxdoc\": give it without the dot"),
                new Case("ext=tar.gz,name=Doc", "extension \"tar.gz\": give it without the dot"),
                new Case("ext=a/b,name=Doc", "extension \"a/b\": give it without the dot, and with no path separator"),
                new Case("ext=a\\b,name=Doc", "extension \"a\\b\": give it"),
                new Case("ext=a b,name=Doc", "extension \"a b\" holds a space or control character"),
                new Case("ext=a,name=Doc,role=owner", "role \"owner\" is neither editor nor viewer"),
                new Case("ext=a,name=Doc,mime=text", "\"text\" is not a MIME type"),
                new Case("ext=a,name=Doc,kind=x", "unknown key \"kind\""),
                new Case("ext=a,name=Doc,icon=a.png,icon=b.png", "\"icon\" given more than once"));
        for (Case c : cases) {
            Check.fails(BundleException.class, "--file-type " + c.value() + ": " + c.why(), c.value(),
                    () -> DocumentTypes.parse("--file-type", c.value()));
        }
        Check.fails(BundleException.class,
                "--file-type ext=B,name=Two: extension \"B\" is declared already by --file-type ext=a,ext=b,name=One",
                "an extension in two types", () -> DocumentTypes.checkAll(List.of(
                        DocumentTypes.parse("--file-type", "ext=a,ext=b,name=One"), DocumentTypes.parse("--file-type", "ext=B,name=Two"))));
        Check.fails(BundleException.class, "--file-type ext=a,ext=A,name=One: extension \"A\" is declared already",
                "an extension twice in one type",
                () -> DocumentTypes.checkAll(List.of(DocumentTypes.parse("--file-type", "ext=a,ext=A,name=One"))));
    }
}
