// The bundle tool tests' program as one module, for a bundle with a main module. It requires a
// JDK module its code does not use, which only its descriptor tells.
module vx.tool {
    requires java.sql;

    exports vx.tool;
}
