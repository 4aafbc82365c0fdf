// The tool's packages as jdeps reads them from its jar: no circle among them, none of more than
// fifteen classes, and the lower ones knowing nothing of the options, the request or the pipeline.
package vornalix.bundle.testing;

import java.io.PrintWriter;
import java.io.StringWriter;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeMap;
import java.util.TreeSet;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.spi.ToolProvider;
import vornalix.bundle.cli.BundleTool;

final class PackagesTest {
    private static final String PREFIX = "vornalix.bundle.";
    /** What the formats, files, processes and the runtime must not know. */
    private static final Set<String> UPPER = Set.of("options", "request", "train", "make", "cli");
    private static final Set<String> LOWER =
            Set.of("base", "files", "process", "zip", "dmg", "jar", "mac", "macho", "place", "runtime", "sign");

    public static void main(String[] args) throws Exception {
        Path jar = Path.of(BundleTool.class.getProtectionDomain().getCodeSource().getLocation().toURI());
        ToolProvider jdeps = ToolProvider.findFirst("jdeps").orElseThrow();
        StringWriter out = new StringWriter();
        int status = jdeps.run(new PrintWriter(out), new PrintWriter(out), "-verbose:class", "-filter:none",
                jar.toString());
        Check.eq(0, status, "jdeps on " + jar + ": " + out);
        Map<String, Set<String>> classes = new TreeMap<>();
        Map<String, Set<String>> uses = new TreeMap<>();
        Pattern edge = Pattern.compile("^\\s+" + Pattern.quote(PREFIX) + "(\\w+)\\.([\\w$]+)\\s+->\\s+"
                + Pattern.quote(PREFIX) + "(\\w+)\\.([\\w$]+)");
        for (String line : out.toString().lines().toList()) {
            Matcher m = edge.matcher(line);
            if (m.find()) {
                classes.computeIfAbsent(m.group(1), k -> new TreeSet<>()).add(m.group(2).replaceAll("\\$.*", ""));
                classes.computeIfAbsent(m.group(3), k -> new TreeSet<>()).add(m.group(4).replaceAll("\\$.*", ""));
                if (!m.group(1).equals(m.group(3))) {
                    uses.computeIfAbsent(m.group(1), k -> new TreeSet<>()).add(m.group(3) + " (" + m.group(2) + ")");
                }
            }
        }
        Check.isTrue(classes.size() >= 6, "the tool's packages: " + classes.keySet());
        classes.forEach((p, c) -> Check.isTrue(c.size() <= 15, p + " has " + c.size() + " classes: " + c));
        Map<String, Set<String>> graph = new HashMap<>();
        uses.forEach((p, used) -> used.forEach(u -> {
            String to = u.substring(0, u.indexOf(' '));
            graph.computeIfAbsent(p, k -> new TreeSet<>()).add(to);
            Check.isTrue(!(LOWER.contains(p) && UPPER.contains(to)), p + " uses " + u);
        }));
        Check.eq(List.of(), circles(classes.keySet(), graph), "circles among the packages (" + uses + ")");
        Check.done();
    }

    /** The packages that lie on a circle, each circle as one sorted list (Tarjan's components). */
    private static List<List<String>> circles(Set<String> nodes, Map<String, Set<String>> graph) {
        List<List<String>> found = new ArrayList<>();
        Map<String, Integer> index = new HashMap<>();
        Map<String, Integer> low = new HashMap<>();
        List<String> stack = new ArrayList<>();
        for (String n : nodes) {
            if (!index.containsKey(n)) {
                visit(n, graph, index, low, stack, found);
            }
        }
        return found;
    }

    private static void visit(String n, Map<String, Set<String>> graph, Map<String, Integer> index,
            Map<String, Integer> low, List<String> stack, List<List<String>> found) {
        index.put(n, index.size());
        low.put(n, index.get(n));
        stack.add(n);
        for (String m : graph.getOrDefault(n, Set.of())) {
            if (!index.containsKey(m)) {
                visit(m, graph, index, low, stack, found);
                low.put(n, Math.min(low.get(n), low.get(m)));
            } else if (stack.contains(m)) {
                low.put(n, Math.min(low.get(n), index.get(m)));
            }
        }
        if (low.get(n).equals(index.get(n))) {
            List<String> component = new ArrayList<>(stack.subList(stack.indexOf(n), stack.size()));
            stack.subList(stack.indexOf(n), stack.size()).clear();
            if (component.size() > 1) {
                component.sort(null);
                found.add(component);
            }
        }
    }
}
