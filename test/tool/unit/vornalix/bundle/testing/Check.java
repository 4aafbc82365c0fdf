// The unit checks' harness: plain assertions that record each failure and a summary that sets
// the exit status, so a check class is a main method over tables of cases.
package vornalix.bundle.testing;

import java.util.ArrayList;
import java.util.List;
import java.util.Objects;

public final class Check {
    /** A case body that may throw anything. */
    @FunctionalInterface
    public interface Body {
        public void run() throws Exception;
    }

    private static final List<String> failures = new ArrayList<>();
    private static int checks;

    private Check() {}

    public static void eq(Object expected, Object actual, String what) {
        checks++;
        if (!Objects.deepEquals(expected, actual)) {
            fail(what + ": expected <" + expected + "> but was <" + actual + ">");
        }
    }

    public static void isTrue(boolean condition, String what) {
        checks++;
        if (!condition) {
            fail(what);
        }
    }

    /** The body must throw a {@code type} whose message holds {@code messagePart}. */
    public static <T extends Throwable> T fails(Class<T> type, String messagePart, String what, Body body) {
        checks++;
        try {
            body.run();
        } catch (Throwable t) {
            if (type.isInstance(t) && String.valueOf(t.getMessage()).contains(messagePart)) {
                return type.cast(t);
            }
            fail(what + ": expected " + type.getSimpleName() + " with \"" + messagePart
                    + "\" but got " + t);
            return null;
        }
        fail(what + ": expected " + type.getSimpleName() + " with \"" + messagePart
                + "\" but nothing was thrown");
        return null;
    }

    /** Runs a case; anything it throws fails the case and the next one runs. */
    public static void run(String what, Body body) {
        try {
            body.run();
        } catch (Throwable t) {
            fail(what + ": " + t);
            t.printStackTrace();
        }
    }

    public static void fail(String message) {
        failures.add(message);
        System.err.println("FAILED: " + message);
    }

    /** Ends the check program: exit status 1 when anything failed. */
    public static void done() {
        System.out.println(checks + " checks, " + failures.size() + " failed");
        System.exit(failures.isEmpty() ? 0 : 1);
    }
}
