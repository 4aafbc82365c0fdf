// Reads data files shipped beside its jar: those its arguments name, and the one of a property.
package vx.train;

import java.nio.file.Files;
import java.nio.file.Path;

public final class ShippedData {
    private ShippedData() {}

    public static void main(String[] args) throws Exception {
        for (String arg : args) {
            System.out.println("file=" + Files.readString(Path.of(arg)).strip());
        }
        String data = System.getProperty("vx.data");
        if (data != null) {
            System.out.println("data=" + Files.readString(Path.of(data)).strip());
        }
    }
}
