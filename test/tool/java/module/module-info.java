// The bundle tool tests' program as one module, for a bundle with a main module.
module vx.tool {
    exports vx.tool;
}
