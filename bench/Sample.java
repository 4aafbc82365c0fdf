// The file the javac benchmark compiles: small and clean, with a little of what a compiler resolves.
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.stream.Collectors;

public class Sample {
    record Entry(String name, int size) {}

    sealed interface Shape permits Square, Circle {}

    record Square(double side) implements Shape {}

    record Circle(double radius) implements Shape {}

    static double area(Shape shape) {
        if (shape instanceof Square s) {
            return s.side() * s.side();
        }
        Circle c = (Circle) shape;
        return Math.PI * c.radius() * c.radius();
    }

    static <T extends Comparable<T>> T largest(List<T> values) {
        T best = null;
        for (T v : values) {
            if (best == null || v.compareTo(best) > 0) {
                best = v;
            }
        }
        return best;
    }

    public static void main(String[] args) {
        List<Entry> entries = new ArrayList<>();
        for (String a : args) {
            entries.add(new Entry(a, a.length()));
        }
        Map<Integer, List<String>> bySize = entries.stream()
                .collect(Collectors.groupingBy(Entry::size, TreeMap::new,
                        Collectors.mapping(Entry::name, Collectors.toList())));
        String kind = switch (bySize.size()) {
            case 0 -> "none";
            case 1 -> "one";
            default -> "many";
        };
        double total = area(new Square(2)) + area(new Circle(1));
        System.out.printf("%s %s %.2f %s%n", kind, bySize, total,
                largest(List.of("b", "a", "c")));
    }
}
