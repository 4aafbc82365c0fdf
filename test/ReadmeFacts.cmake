# README's statements of facts whose one source lies elsewhere, checked against that source, so
# that a change to the source cannot leave README behind.
#
#   cmake -DREADME=<README.md> -DMACOS_MIN=<version> "-DSCRUBBED=<name;...>" "-DMACROS=<macro;...>"
#         "-DSECTIONS_READ=<name;...>" "-DSECTIONS_ACCEPTED=<name;...>"
#         "-DPROPERTIES_READ=<name;...>" "-DPROPERTIES_ACCEPTED=<name;...>" -DPROGRAM=<name>
#         -P ReadmeFacts.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var README MACOS_MIN SCRUBBED MACROS SECTIONS_READ SECTIONS_ACCEPTED PROPERTIES_READ
        PROPERTIES_ACCEPTED PROGRAM)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "readme facts: ${var} not given")
  endif()
endforeach()

# Fails unless the `quoted` names of the text are those of the list, in any order.
function(check_names what text want)
  string(REGEX MATCHALL "`[^`]*`" named "${text}")
  list(TRANSFORM named REPLACE "`" "")
  list(SORT named)
  list(SORT want)
  if(NOT named STREQUAL want)
    message(SEND_ERROR "readme facts: README names ${named} as ${what}, the source's are ${want}")
  endif()
endfunction()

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
  check_names("the macros" "${CMAKE_MATCH_1}" "${MACROS}")
endif()

# The configuration's sections and properties (cmake/launcher-config.cmake): the statement that
# names those the launcher reads (each maybe with the section it is read in) and those it only
# accepts, "<Kind> ...reads: `a`, `b`; it accepts `c` and `d` too, ...".
function(check_read_and_accepted kind pattern read accepted)
  if(NOT text MATCHES "${pattern}")
    message(SEND_ERROR "readme facts: README does not say which ${kind} the launcher reads and accepts (${pattern})")
    return()
  endif()
  set(accepted_text "${CMAKE_MATCH_2}")
  string(REGEX REPLACE "\\(in `[^`]*`\\)" "" read_text "${CMAKE_MATCH_1}")
  check_names("the ${kind} the launcher reads" "${read_text}" "${read}")
  check_names("the ${kind} the launcher only accepts" "${accepted_text}" "${accepted}")
endfunction()
check_read_and_accepted(sections
  "Sections the launcher reads: ([^;]*); it accepts ([^;]*) too, and reads nothing from them"
  "${SECTIONS_READ}" "${SECTIONS_ACCEPTED}")
check_read_and_accepted(properties
  "Properties it reads: ([^;]*); it accepts ([^;]*) too, and does nothing with them"
  "${PROPERTIES_READ}" "${PROPERTIES_ACCEPTED}")

# The tool's name (VX_TOOL_PROGRAM): its installed front end and its ToolProvider.
foreach(statement "the bundle tool's front end at `bin/${PROGRAM}`"
                  "the `java.util.spi.ToolProvider` named `${PROGRAM}`")
  string(FIND "${text}" "${statement}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "readme facts: README does not say \"${statement}\"")
  endif()
endforeach()
