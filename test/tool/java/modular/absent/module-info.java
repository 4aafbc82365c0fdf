// A module that modular jars require but that is not shipped: on the class path it is not needed.
module vx.absent {
    exports vx.absent;
}
