// The program of the modular jar: it needs java.sql, which its classes name, never vx.absent.
package vx.needy;

import java.sql.DriverManager;

public final class Needy {
    private Needy() {}

    public static void main(String[] args) {
        System.out.println("needy=" + DriverManager.getLoginTimeout());
    }
}
