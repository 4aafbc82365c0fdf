// A writer that hands each line written to it to a sink (Gradle's log) as the line ends.
package vornalix.gradle;

import java.io.Writer;
import java.util.function.Consumer;

final class LogLines extends Writer {
    private final Consumer<String> sink;
    private final StringBuilder line = new StringBuilder();

    LogLines(Consumer<String> sink) {
        this.sink = sink;
    }

    @Override
    public synchronized void write(char[] chars, int offset, int length) {
        for (int i = offset; i < offset + length; i++) {
            char c = chars[i];
            if (c == '\n') {
                end();
            } else if (c != '\r') {
                line.append(c);
            }
        }
    }

    @Override
    public void flush() {}

    /** The last line, also without a line break. */
    @Override
    public synchronized void close() {
        if (line.length() > 0) {
            end();
        }
    }

    private void end() {
        sink.accept(line.toString());
        line.setLength(0);
    }
}
