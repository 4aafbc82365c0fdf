# Toolchain for building the launcher and its tests for arm64 macOS 11 on a Linux host: Zig's
# clang with the real macOS headers compiles, clang-14 with LLVM's Mach-O linker links against
# the libSystem stubs and the libc++ that Zig builds for the target. Nothing built runs here.
#
# The toolchain lives in a cache directory outside the source tree ($VX_CROSS_CACHE, else
# $XDG_CACHE_HOME/vornalix, else ~/.cache/vornalix); cmake/macos-cross/setup.sh fills it the
# first time.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR arm64)
# Darwin 20 is macOS 11.
set(CMAKE_SYSTEM_VERSION 20.1)

if(DEFINED ENV{VX_CROSS_CACHE})
  set(vx_cross_cache "$ENV{VX_CROSS_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(vx_cross_cache "$ENV{XDG_CACHE_HOME}/vornalix")
else()
  set(vx_cross_cache "$ENV{HOME}/.cache/vornalix")
endif()

# Toolchain files are read again for every compiler check; the script returns at once once the
# toolchain is complete.
execute_process(
  COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/macos-cross/setup.sh" "${vx_cross_cache}"
  RESULT_VARIABLE vx_setup_result)
if(NOT vx_setup_result EQUAL 0)
  message(FATAL_ERROR "The macOS cross toolchain could not be set up in ${vx_cross_cache}")
endif()
set(VX_CROSS_ROOT "${vx_cross_cache}/zig-0.11.0")
set(VX_CROSS_SDK "${VX_CROSS_ROOT}/sdk")

set(CMAKE_C_COMPILER "${VX_CROSS_ROOT}/bin/cc")
set(CMAKE_CXX_COMPILER "${VX_CROSS_ROOT}/bin/c++")
find_program(VX_CROSS_LINKER clang-14 REQUIRED)
find_program(CMAKE_AR llvm-ar-14 REQUIRED)
find_program(CMAKE_RANLIB llvm-ranlib-14 REQUIRED)
find_program(CMAKE_INSTALL_NAME_TOOL llvm-install-name-tool-14 REQUIRED)

# CMake's Darwin platform enables run paths only when sw_vers, absent here, reports a macOS.
set(CMAKE_SHARED_LIBRARY_RUNTIME_C_FLAG "-Wl,-rpath,")
set(CMAKE_SHARED_LIBRARY_RUNTIME_CXX_FLAG "-Wl,-rpath,")

# The link rules, in place of the platform's, that hand every link to clang-14 with lld.
set(CMAKE_USER_MAKE_RULES_OVERRIDE "${CMAKE_CURRENT_LIST_DIR}/macos-cross/link-rules.cmake")

# Headers, libraries and packages come from the target's files only; host programs still run.
set(CMAKE_FIND_ROOT_PATH "${VX_CROSS_SDK}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
