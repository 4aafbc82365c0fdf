# Builds the launcher again from another checkout of the same sources, in another build directory,
# and compares its bytes with the launcher built here: a second machine building the commit must
# make the same file (no path, time or random identifier of the build in it).
#
#   cmake -DSOURCE_DIR=<checkout> -DLAUNCHER=<built launcher> -DWORK=<scratch dir>
#         -DBUILD_TYPE=<config> [-DTOOLCHAIN=<file>] [-DARCHITECTURES=<a;b>] -P SameBytes.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE_DIR LAUNCHER WORK BUILD_TYPE)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "same bytes: ${var} not given")
  endif()
endforeach()

# The other checkout: what a build of the launcher reads, copied under another name.
set(checkout ${WORK}/other-checkout)
set(build ${WORK}/other-build)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${checkout})
file(COPY ${SOURCE_DIR}/CMakeLists.txt ${SOURCE_DIR}/cmake ${SOURCE_DIR}/src DESTINATION ${checkout})

set(configure ${CMAKE_COMMAND} -S ${checkout} -B ${build} -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
  -DVX_LAUNCHER_ONLY=ON)
if(DEFINED TOOLCHAIN AND NOT TOOLCHAIN STREQUAL "")
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
if(DEFINED ARCHITECTURES AND NOT ARCHITECTURES STREQUAL "")
  # A list, so through an initial cache rather than the command line.
  file(WRITE ${WORK}/init.cmake
    "set(VX_LAUNCHER_ARCHITECTURES \"${ARCHITECTURES}\" CACHE STRING \"\")\n")
  list(APPEND configure -C ${WORK}/init.cmake)
endif()
foreach(step IN ITEMS configure build)
  if(step STREQUAL "build")
    set(command ${CMAKE_COMMAND} --build ${build} --target launcher)
  else()
    set(command ${configure})
  endif()
  execute_process(COMMAND ${command} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "same bytes: the other checkout's ${step} failed (${rc}):\n${out}")
  endif()
endforeach()

set(other ${build}/src/launcher)
file(SHA256 ${LAUNCHER} here)
file(SHA256 ${other} there)
file(SIZE ${LAUNCHER} here_size)
file(SIZE ${other} there_size)
if(NOT here STREQUAL there)
  message(FATAL_ERROR "same bytes: expected the launcher of ${checkout} to be the bytes of "
                      "${LAUNCHER}, found ${there_size} bytes (SHA-256 ${there}) against "
                      "${here_size} (${here})")
endif()
file(REMOVE_RECURSE ${WORK})
message(STATUS "same bytes: another checkout built the same launcher, ${here_size} bytes, SHA-256 ${here}")
