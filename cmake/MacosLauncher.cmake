# Builds the universal macOS launcher with the cross toolchain (cmake/macos-cross.cmake) in a build
# of its own, for a kit made on Linux to make Mac bundles too. When the toolchain cannot be had
# (no npm, no clang, lld or llvm of the toolchain's version, no network for its first download),
# it says so in one line and leaves no launcher, so that the kit is made without one: this never
# fails the build it runs in.
#
#   cmake -DSOURCE_DIR=<checkout> -DWORK=<dir> -DOUTPUT=<file> -DBUILD_TYPE=<config>
#         -P MacosLauncher.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE_DIR WORK OUTPUT BUILD_TYPE)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "macOS launcher: ${var} not given")
  endif()
endforeach()

set(build ${WORK}/build)
set(log ${WORK}/build.log)

# The one line of a failed step: the toolchain setup's own words, else what CMake could not find,
# else CMake's first error.
function(give_up step output)
  string(REPLACE "\n" ";" lines "${output}")
  set(reason "")
  foreach(line IN LISTS lines)
    if(line MATCHES "setup: (fetching|ready)")
      continue()
    elseif(line MATCHES "^macos-cross setup: (.*)$")
      set(reason "${CMAKE_MATCH_1}")
    elseif(reason STREQUAL "" AND line MATCHES "Could not find [A-Z_]+ using the following names: (.*)$")
      set(reason "no ${CMAKE_MATCH_1} found")
    endif()
  endforeach()
  if(reason STREQUAL "" AND output MATCHES "CMake Error[^\n]*\n *([^\n]+)")
    set(reason "${CMAKE_MATCH_1}")
  endif()
  if(reason STREQUAL "")
    set(reason "its ${step} failed")
  endif()
  file(REMOVE ${OUTPUT})
  message(NOTICE "macOS launcher not built (${reason}; ${log}): this kit makes bundles for "
                 "this machine, and Mac bundles only with --launcher")
endfunction()

file(MAKE_DIRECTORY ${WORK})
set(all_output "")
if(NOT EXISTS ${build}/CMakeCache.txt)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
            -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/macos-cross.cmake -DVX_LAUNCHER_ONLY=ON
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  file(WRITE ${log} "${out}")
  if(NOT rc EQUAL 0)
    # Configured afresh next time, once what it lacked is there.
    file(REMOVE_RECURSE ${build})
    give_up(configure "${out}")
    return()
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --target launcher
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(APPEND ${log} "${out}")
if(NOT rc EQUAL 0)
  give_up(build "${out}")
  return()
endif()
file(COPY_FILE ${build}/src/launcher ${OUTPUT} ONLY_IF_DIFFERENT)
