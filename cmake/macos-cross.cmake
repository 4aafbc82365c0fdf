# Toolchain for building the macOS launcher and its tests on a Linux host: Zig's clang with the
# real macOS headers compiles, clang with LLVM's Mach-O linker links against the libSystem stubs
# and the C++ runtime that Zig builds for the target, and LLVM's lipo joins the launcher's slices.
# Everything but the launcher is built for arm64 only. Nothing built runs here.
#
# The toolchain lives in a cache directory outside the source tree ($VX_CROSS_CACHE, else
# $XDG_CACHE_HOME/vornalix, else ~/.cache/vornalix); cmake/macos-cross/setup.sh fills it the
# first time.
include(${CMAKE_CURRENT_LIST_DIR}/macos-target.cmake)

set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR arm64)
# Darwin 20 is macOS 11, and so on.
string(REGEX MATCH "^[0-9]+" vx_macos_major "${VX_MACOS_MIN_VERSION}")
math(EXPR vx_darwin_major "${vx_macos_major} + 9")
set(CMAKE_SYSTEM_VERSION ${vx_darwin_major}.1)
# CMake passes these on as -arch and -mmacosx-version-min, also to its compiler checks.
set(CMAKE_OSX_ARCHITECTURES ${CMAKE_SYSTEM_PROCESSOR})
set(CMAKE_OSX_DEPLOYMENT_TARGET ${VX_MACOS_MIN_VERSION})
# The launcher's slices: all of them unless the builder names fewer.
if(NOT VX_LAUNCHER_ARCHITECTURES)
  set(VX_LAUNCHER_ARCHITECTURES ${VX_MACOS_ARCHITECTURES})
endif()

# LLVM's tools, all of one version.
set(VX_LLVM_VERSION 14)
find_program(VX_CROSS_LINKER clang-${VX_LLVM_VERSION} REQUIRED)
find_program(CMAKE_AR llvm-ar-${VX_LLVM_VERSION} REQUIRED)
find_program(CMAKE_RANLIB llvm-ranlib-${VX_LLVM_VERSION} REQUIRED)
find_program(CMAKE_INSTALL_NAME_TOOL llvm-install-name-tool-${VX_LLVM_VERSION} REQUIRED)
find_program(CMAKE_STRIP llvm-strip-${VX_LLVM_VERSION} REQUIRED)
find_program(VX_LIPO llvm-lipo-${VX_LLVM_VERSION} REQUIRED)
find_program(VX_CROSS_LLD ld64.lld-${VX_LLVM_VERSION} REQUIRED)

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
  COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/macos-cross/setup.sh" "${vx_cross_cache}" "${VX_LIPO}"
          ${VX_MACOS_MIN_VERSION} ${VX_MACOS_ARCHITECTURES}
  RESULT_VARIABLE vx_setup_result
  OUTPUT_VARIABLE VX_CROSS_ROOT OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT vx_setup_result EQUAL 0)
  message(FATAL_ERROR "The macOS cross toolchain could not be set up in ${vx_cross_cache}")
endif()
set(VX_CROSS_SDK "${VX_CROSS_ROOT}/sdk")

set(CMAKE_C_COMPILER "${VX_CROSS_ROOT}/bin/cc")
set(CMAKE_CXX_COMPILER "${VX_CROSS_ROOT}/bin/c++")

# CMake's Darwin platform enables run paths only when sw_vers, absent here, reports a macOS.
set(CMAKE_SHARED_LIBRARY_RUNTIME_C_FLAG "-Wl,-rpath,")
set(CMAKE_SHARED_LIBRARY_RUNTIME_CXX_FLAG "-Wl,-rpath,")

# The link rules, in place of the platform's, that hand every link to clang with lld.
set(CMAKE_USER_MAKE_RULES_OVERRIDE "${CMAKE_CURRENT_LIST_DIR}/macos-cross/link-rules.cmake")

# Headers, libraries and packages come from the target's files only; host programs still run.
set(CMAKE_FIND_ROOT_PATH "${VX_CROSS_SDK}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
