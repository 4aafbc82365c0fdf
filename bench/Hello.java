// The sample application of the start-up benchmark: a little real work, then exit.
public class Hello {
    public static void main(String[] args) {
        StringBuilder sb = new StringBuilder();
        for (String a : args) {
            sb.append(a).append(' ');
        }
        sb.append(System.getProperty("bench.value", "none"));
        System.out.println(sb.toString().hashCode() == 42 ? "!" : "ok");
    }
}
