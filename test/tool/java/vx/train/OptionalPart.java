// An application with an optional part whose library is absent, as many packaged jars have: the
// part's class is loaded when the main class is verified, and cannot itself be verified.
package vx.train;

public final class OptionalPart {
    private OptionalPart() {}

    static class Base {}

    /** Left out of the jar: the library that is not there. */
    static final class Missing extends Base {}

    static final class Part extends Base {
        static Base of(Missing m) {
            return m;
        }
    }

    // Verifying this method loads Part, to see that it is a Base.
    static Base pick(Part p) {
        return p;
    }

    public static void main(String[] args) {
        System.out.println("optional=" + (args.length > 9 ? pick(null) : "absent"));
    }
}
