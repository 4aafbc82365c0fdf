// A modular jar on the class path is no module: the JVM ignores its descriptor there, and so
// must what reads the jar for the runtime's modules (jdeps would resolve its requires).
package vornalix.bundle.jar;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.Enumeration;
import java.util.regex.Pattern;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import java.util.zip.ZipOutputStream;
import vornalix.bundle.base.BundleException;
import vornalix.bundle.files.FileOps;

public final class ClassPathJar {
    /** A module descriptor, of the jar or of one of its releases. */
    private static final Pattern MODULE_INFO = Pattern.compile("(META-INF/versions/[0-9]+/)?module-info\\.class");

    private ClassPathJar() {}

    /** Whether the jar holds a module descriptor. */
    public static boolean isModular(Path jar) {
        try (ZipFile zip = new ZipFile(jar.toFile())) {
            for (Enumeration<? extends ZipEntry> e = zip.entries(); e.hasMoreElements(); ) {
                if (MODULE_INFO.matcher(e.nextElement().getName()).matches()) {
                    return true;
                }
            }
            return false;
        } catch (IOException e) {
            return false;
        }
    }

    /** A copy of the jar at {@code to} without its module descriptors, as the class path sees it. */
    public static void withoutModuleInfo(Path jar, Path to) {
        try (ZipFile zip = new ZipFile(jar.toFile());
                ZipOutputStream out = new ZipOutputStream(Files.newOutputStream(to, StandardOpenOption.CREATE_NEW))) {
            for (Enumeration<? extends ZipEntry> e = zip.entries(); e.hasMoreElements(); ) {
                ZipEntry entry = e.nextElement();
                if (MODULE_INFO.matcher(entry.getName()).matches()) {
                    continue;
                }
                ZipEntry copy = new ZipEntry(entry.getName());
                copy.setTime(entry.getTime());
                out.putNextEntry(copy);
                try (InputStream in = zip.getInputStream(entry)) {
                    in.transferTo(out);
                }
                out.closeEntry();
            }
        } catch (IOException e) {
            throw new BundleException("cannot read " + jar + " for its modules: " + FileOps.reason(e));
        }
    }
}
