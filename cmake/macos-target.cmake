# The macOS the launcher is built for, read by the build, its cross toolchain and the Mach-O check,
# and where a macOS runtime keeps what the launcher loads.
set(VX_MACOS_MIN_VERSION 11.0)
# The slices of the universal launcher.
set(VX_MACOS_ARCHITECTURES arm64 x86_64)
# Where the launcher looks for a macOS runtime's launcher library, below the runtime's
# directory, in the order it looks; read by the launcher, the bundle tool and the tests.
set(VX_RUNTIME_LAUNCHER_LIBRARIES Contents/Home/lib/libjli.dylib Contents/Home/lib/jli/libjli.dylib)
