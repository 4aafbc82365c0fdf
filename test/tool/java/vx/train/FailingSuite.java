// A test runner's default run: real work over many classes, one failing case, exit status 1.
package vx.train;

import java.io.StringReader;
import java.lang.reflect.Method;
import java.time.LocalDate;
import java.time.format.DateTimeFormatter;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import javax.xml.parsers.DocumentBuilderFactory;
import org.w3c.dom.Document;
import org.xml.sax.InputSource;

public final class FailingSuite {
    private FailingSuite() {}

    static void parsesXml() throws Exception {
        Document d = DocumentBuilderFactory.newInstance().newDocumentBuilder().parse(
                new InputSource(new StringReader("<suite><case n='1'/><case n='2'/></suite>")));
        expect(d.getElementsByTagName("case").getLength() == 2, "two cases");
    }

    static void formatsDates() {
        String s = LocalDate.of(2024, 2, 29).format(DateTimeFormatter.ISO_LOCAL_DATE);
        expect(s.equals("2024-02-29"), s);
    }

    static void groupsWords() {
        Map<Integer, List<String>> byLength = Pattern.compile("\\s+")
                .splitAsStream("a bb cc ddd e")
                .collect(Collectors.groupingBy(String::length, TreeMap::new, Collectors.toList()));
        expect(byLength.toString().equals("{1=[a, e], 2=[bb, cc], 3=[ddd]}"), byLength.toString());
    }

    // The case that fails by design, as a suite's red test does.
    static void comparesVersions() {
        expect("1.10".compareTo("1.9") > 0, "1.10 sorts after 1.9");
    }

    private static void expect(boolean condition, String what) {
        if (!condition) {
            throw new AssertionError(what);
        }
    }

    public static void main(String[] args) throws Exception {
        List<String> failed = new ArrayList<>();
        int run = 0;
        for (Method m : FailingSuite.class.getDeclaredMethods()) {
            if (m.getParameterCount() != 0 || m.getName().equals("main")) {
                continue;
            }
            run++;
            try {
                m.invoke(null);
            } catch (java.lang.reflect.InvocationTargetException e) {
                failed.add(m.getName() + ": " + e.getCause().getMessage());
            }
        }
        System.out.println("suite=" + run + " run, " + failed.size() + " failed");
        failed.stream().sorted().forEach(f -> System.out.println("failed=" + f));
        System.exit(failed.isEmpty() ? 0 : 1);
    }
}
