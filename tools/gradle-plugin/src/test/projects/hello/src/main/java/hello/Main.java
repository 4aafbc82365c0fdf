package hello;

public final class Main {
    public static void main(String[] args) {
        System.out.println("greeting=" + greeting.Greeting.text());
        System.out.println("dependency=" + greeting.Greeting.where());
        System.out.println("from=" + System.getProperty("hello.from"));
        for (String arg : args) {
            System.out.println("arg=" + arg);
        }
    }
}
