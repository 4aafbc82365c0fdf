# The machine's JDKs, found once for the build, the tests, the demo and the benchmarks: each Java
# home of release VX_JAVA_MIN or later (a release file and bin/java) that JAVA_HOME names, that holds the
# javac on the PATH, or that lies in a place where the bundle tool looks for JDKs, in that order,
# each real directory once. They are written to VX_JDK_LIST in the build tree, a line each:
#   <feature release> TAB <which of java javac jar jlink it has, space-separated> TAB <home>
# The build's JDK is the first with javac and jar: VX_JDK_HOME, VX_JAVAC, VX_JAR and VX_JAVA,
# empty when there is none. vx_jdk_with(<var> <tool>...) gives the first home with those tools.
if(DEFINED VX_JDK_CHECKED)
  return()
endif()
set(VX_JDK_CHECKED TRUE)

# The lowest Java the tool runs on and its build compiles for: the front end, the javac runs and
# the tests take it from here.
set(VX_JAVA_MIN 17)

set(VX_JDK_TOOLS java javac jar jlink)
# Where Linux and macOS install their JDKs: the places the bundle tool looks (a test gives others).
if(NOT DEFINED VX_JDK_PLACES)
  set(vx_jdk_places_file ${CMAKE_CURRENT_LIST_DIR}/../tools/bundle/resources/vornalix/bundle/jdk-places)
  file(STRINGS ${vx_jdk_places_file} VX_JDK_PLACES REGEX "^[^#]")
endif()
set(VX_JDK_LIST ${PROJECT_BINARY_DIR}/jdks.txt)

set(vx_java_home "$ENV{JAVA_HOME}")
set(vx_jdk_candidates "")
if(vx_java_home)
  list(APPEND vx_jdk_candidates "${vx_java_home}")
endif()
# Only the PATH, on the host: a cross build's root holds no JDK.
find_program(vx_path_javac javac NO_CACHE NO_PACKAGE_ROOT_PATH NO_CMAKE_PATH
             NO_CMAKE_ENVIRONMENT_PATH NO_CMAKE_SYSTEM_PATH NO_CMAKE_FIND_ROOT_PATH)
if(vx_path_javac)
  file(REAL_PATH "${vx_path_javac}" vx_path_javac)
  get_filename_component(vx_path_home "${vx_path_javac}" DIRECTORY)
  get_filename_component(vx_path_home "${vx_path_home}" DIRECTORY)
  list(APPEND vx_jdk_candidates "${vx_path_home}")
endif()
foreach(vx_place IN LISTS VX_JDK_PLACES)
  # In lexicographic order.
  file(GLOB vx_homes LIST_DIRECTORIES true "${vx_place}")
  list(APPEND vx_jdk_candidates ${vx_homes})
endforeach()

set(VX_JDK_HOMES "")
set(vx_jdk_lines "")
foreach(vx_candidate IN LISTS vx_jdk_candidates)
  if(NOT IS_DIRECTORY "${vx_candidate}")
    continue()
  endif()
  file(REAL_PATH "${vx_candidate}" vx_home)
  if(vx_home IN_LIST VX_JDK_HOMES OR NOT EXISTS "${vx_home}/release"
     OR NOT EXISTS "${vx_home}/bin/java")
    continue()
  endif()
  file(STRINGS "${vx_home}/release" vx_version_line REGEX "^JAVA_VERSION=")
  set(vx_feature 0)
  if(vx_version_line MATCHES "^JAVA_VERSION=\"?([0-9]+)")
    set(vx_feature ${CMAKE_MATCH_1})
  endif()
  if(vx_feature LESS VX_JAVA_MIN)
    continue()
  endif()
  set(vx_tools "")
  foreach(vx_tool IN LISTS VX_JDK_TOOLS)
    if(EXISTS "${vx_home}/bin/${vx_tool}" AND NOT IS_DIRECTORY "${vx_home}/bin/${vx_tool}")
      list(APPEND vx_tools ${vx_tool})
    endif()
  endforeach()
  list(APPEND VX_JDK_HOMES "${vx_home}")
  set(VX_JDK_FEATURE_${vx_home} ${vx_feature})
  set(VX_JDK_HAS_${vx_home} ${vx_tools})
  list(JOIN vx_tools " " vx_tool_words)
  string(APPEND vx_jdk_lines "${vx_feature}\t${vx_tool_words}\t${vx_home}\n")
endforeach()
if(vx_java_home)
  file(REAL_PATH "${vx_java_home}" vx_home)
  if(NOT vx_home IN_LIST VX_JDK_HOMES)
    message(STATUS "JAVA_HOME (${vx_java_home}) is not a Java home of release ${VX_JAVA_MIN} or later: not used")
  endif()
endif()
file(CONFIGURE OUTPUT ${VX_JDK_LIST} @ONLY CONTENT
  "# The JDKs the build found, in the order it prefers them: feature, tools, home.\n${vx_jdk_lines}")

function(vx_jdk_with var)
  foreach(home IN LISTS VX_JDK_HOMES)
    set(missing ${ARGN})
    list(REMOVE_ITEM missing ${VX_JDK_HAS_${home}})
    if(NOT missing)
      set(${var} "${home}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${var} "" PARENT_SCOPE)
endfunction()

vx_jdk_with(VX_JDK_HOME javac jar)
if(VX_JDK_HOME)
  set(VX_JAVAC "${VX_JDK_HOME}/bin/javac")
  set(VX_JAR "${VX_JDK_HOME}/bin/jar")
  set(VX_JAVA "${VX_JDK_HOME}/bin/java")
  list(JOIN VX_JDK_HOMES ", " vx_jdk_words)
  message(STATUS "JDKs: ${vx_jdk_words} (listed in ${VX_JDK_LIST}); the build's: ${VX_JDK_HOME}")
else()
  set(VX_JAVAC "")
  set(VX_JAR "")
  set(VX_JAVA "")
  list(JOIN VX_JDK_PLACES ", " vx_jdk_words)
  message(STATUS "No JDK ${VX_JAVA_MIN} or later with javac and jar (JAVA_HOME, the PATH's javac, "
                 "${vx_jdk_words}): Java is not built")
endif()
