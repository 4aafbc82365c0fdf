# The macOS the launcher is built for, read by the build, its cross toolchain and the Mach-O check.
set(VX_MACOS_MIN_VERSION 11.0)
# The slices of the universal launcher.
set(VX_MACOS_ARCHITECTURES arm64 x86_64)
