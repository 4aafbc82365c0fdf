// A writer that hands each line written to it to a sink as the line ends: the tool's output
// in the log of a build tool that runs it in its own JVM.
package vornalix.bundle.cli;

import java.io.Writer;
import java.util.function.Consumer;

public final class LineWriter extends Writer {
    private final Consumer<String> sink;
    private final StringBuilder line = new StringBuilder();

    public LineWriter(Consumer<String> sink) {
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
