// The absent module's only class, never loaded by the program that requires the module.
package vx.absent;

public final class Absent {
    private Absent() {}
}
