// Reaches inside java.base by reflection, which only a package opened to it allows: its jar's
// manifest opens java.lang with Add-Opens.
package vx.train;

import java.lang.reflect.Field;

public final class ReachesInside {
    private ReachesInside() {}

    public static void main(String[] args) throws Exception {
        Field f = String.class.getDeclaredField("value");
        f.setAccessible(true);
        System.out.println("reached=" + f.getName());
    }
}
