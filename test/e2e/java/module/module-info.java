// The end-to-end program as one module, for the main-module launch.
module vx.app {
    exports vx.app;
}
