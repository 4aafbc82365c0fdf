package greeting;

public final class Greeting {
    public static String text() {
        return "hello";
    }

    /** Where this class was loaded from. */
    public static String where() {
        return String.valueOf(Greeting.class.getProtectionDomain().getCodeSource().getLocation());
    }
}
