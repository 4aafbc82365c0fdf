// A steady-state workload for the start-up levers: what C1 alone costs once the program runs.
import java.util.ArrayList;
import java.util.Collections;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Random;

public final class Steady {
    public static void main(String[] args) {
        long seconds = args.length > 0 ? Long.parseLong(args[0]) : 10;
        Random random = new Random(42);
        long end = System.nanoTime() + seconds * 1_000_000_000L;
        long rounds = 0;
        long check = 0;
        while (System.nanoTime() < end) {
            // Collections, hashing, strings and boxing: what desktop code does most.
            List<String> words = new ArrayList<>();
            for (int i = 0; i < 2000; i++) {
                words.add(Integer.toString(random.nextInt(100_000), 36));
            }
            Collections.sort(words);
            Map<String, Integer> counts = new HashMap<>();
            for (String w : words) {
                counts.merge(w.substring(0, Math.min(2, w.length())), 1, Integer::sum);
            }
            check += counts.size() + words.get(words.size() / 2).hashCode();
            rounds++;
        }
        System.out.println("rounds per second " + rounds / seconds + " (" + (check & 0xff) + ")");
    }
}
