// An application that prints as many megabytes to standard output as its argument says, then
// one line to standard error.
package vx.train;

import java.io.BufferedOutputStream;
import java.io.OutputStream;
import java.util.Arrays;

public final class Chatty {
    private Chatty() {}

    public static void main(String[] args) throws Exception {
        byte[] line = new byte[1024];
        Arrays.fill(line, (byte) 'x');
        line[line.length - 1] = '\n';
        OutputStream out = new BufferedOutputStream(System.out, 1 << 16);
        for (long i = 0, n = Long.parseLong(args[0]) * 1024; i < n; i++) {
            out.write(line);
        }
        out.flush();
        System.err.println("chatty: done");
    }
}
