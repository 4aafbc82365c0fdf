// A desktop application that says whether Java shows its splash screen, and the splash's size
// and image, then exits.
package vx.train;

import java.awt.SplashScreen;

public final class SplashShown {
    private SplashShown() {}

    public static void main(String[] args) {
        SplashScreen splash = SplashScreen.getSplashScreen();
        if (splash == null) {
            System.out.println("splash=none");
        } else {
            String url = splash.getImageURL().toString();
            System.out.println("splash=" + splash.getSize().width + "x" + splash.getSize().height + " "
                    + url.substring(url.lastIndexOf('/') + 1));
        }
        System.out.flush();
    }
}
