// A modular jar used on the class path, whose descriptor requires a module that is not there.
module vx.needy {
    requires vx.absent;
    requires java.sql;
}
