// The image formats a splash screen can have, by their first bytes.
package vornalix.bundle;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;

final class Splash {
    private static final List<byte[]> SIGNATURES = List.of(
            new byte[] {(byte) 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'},
            new byte[] {'G', 'I', 'F', '8'},
            new byte[] {(byte) 0xff, (byte) 0xd8, (byte) 0xff});

    private Splash() {}

    static boolean isImage(Path file) {
        try (InputStream in = Files.newInputStream(file)) {
            byte[] head = in.readNBytes(8);
            for (byte[] sig : SIGNATURES) {
                if (head.length >= sig.length && Arrays.equals(Arrays.copyOf(head, sig.length), sig)) {
                    return true;
                }
            }
            return false;
        } catch (IOException e) {
            return false;
        }
    }
}
