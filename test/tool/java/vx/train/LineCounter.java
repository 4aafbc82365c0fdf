// A filter in the way of a diagram tool: its input on standard input, exit status 100 when empty.
package vx.train;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.Set;
import java.util.TreeSet;

public final class LineCounter {
    private LineCounter() {}

    public static void main(String[] args) throws Exception {
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
        int edges = 0;
        Set<String> nodes = new TreeSet<>();
        for (String line; (line = in.readLine()) != null; ) {
            String[] ends = line.split("->");
            if (ends.length == 2) {
                edges++;
                nodes.add(ends[0].trim());
                nodes.add(ends[1].trim());
            }
        }
        if (edges == 0) {
            System.err.println("line-counter: no edges on standard input");
            System.exit(100);
        }
        System.out.println("edges=" + edges);
        System.out.println("nodes=" + String.join(",", nodes));
    }
}
