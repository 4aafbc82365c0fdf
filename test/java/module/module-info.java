// The tests' program as one module, for a main-module launch. It requires a JDK module its code
// does not use, which only its descriptor tells.
module vx.app {
    requires java.sql;

    exports vx.app;
}
