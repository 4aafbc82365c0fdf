# README's statements of facts whose one source lies elsewhere, checked against that source, so
# that a change to the source cannot leave README behind.
#
#   cmake -DREADME=<README.md> -DMACOS_MIN=<version> "-DSCRUBBED=<name;...>" "-DMACROS=<macro;...>"
#         -P ReadmeFacts.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var README MACOS_MIN SCRUBBED MACROS)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "readme facts: ${var} not given")
  endif()
endforeach()
file(READ ${README} text)
string(REGEX REPLACE "[ \n]+" " " text "${text}")

# The minimum macOS (cmake/macos-target.cmake).
string(FIND "${text}" "The launcher targets macOS ${MACOS_MIN} and later" at)
if(at EQUAL -1)
  message(SEND_ERROR "readme facts: README does not say \"The launcher targets macOS ${MACOS_MIN} and later\"")
endif()

# What no child of the tool inherits (tools/bundle/resources/vornalix/bundle/scrubbed-variables).
if(NOT text MATCHES "Every JVM the tool starts runs without ([^(]*) \\(")
  message(SEND_ERROR "readme facts: README does not say what \"Every JVM the tool starts runs without\"")
else()
  string(REGEX MATCHALL "`[^`]*`" named "${CMAKE_MATCH_1}")
  list(TRANSFORM named STRIP)
  list(TRANSFORM named REPLACE "`" "")
  if(NOT named STREQUAL SCRUBBED)
    message(SEND_ERROR "readme facts: README names ${named} as what no JVM of the tool inherits, the tool's list is ${SCRUBBED}")
  endif()
endif()

# The configuration's macros (cmake/launcher-config.cmake), as the launcher's summary names them.
if(NOT text MATCHES "and expands ([^;]*) in it;")
  message(SEND_ERROR "readme facts: README does not say which macros the launcher \"expands ... in it\"")
else()
  string(REGEX MATCHALL "`[^`]*`" named "${CMAKE_MATCH_1}")
  list(TRANSFORM named REPLACE "`" "")
  list(SORT named)
  set(want ${MACROS})
  list(SORT want)
  if(NOT named STREQUAL want)
    message(SEND_ERROR "readme facts: README names the macros ${named}, the launcher's are ${want}")
  endif()
endif()
