# The JDK finder (cmake/VornalixJdk.cmake) on a fixture of Java homes: which it lists, in which
# order, with which tools, and which it takes for the build.
#   cmake -DFINDER=<VornalixJdk.cmake> -DWORK=<scratch dir> -P JdkFinder.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(REAL_PATH ${WORK} WORK)
set(jvm ${WORK}/jvm)

# jdk(<dir> <JAVA_VERSION> <tools>...): a Java home with a release file and these bin/ tools.
function(jdk dir version)
  file(WRITE ${dir}/release "IMPLEMENTOR=\"Test\"\nJAVA_VERSION=\"${version}\"\n")
  foreach(tool ${ARGN})
    file(WRITE ${dir}/bin/${tool} "")
    file(CHMOD ${dir}/bin/${tool} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  endforeach()
endfunction()
jdk(${jvm}/a-17 17.0.1 java javac jar jlink)
jdk(${jvm}/b-11 11.0.2 java javac jar jlink)
jdk(${jvm}/c-21-jre 21.0.3 java)
jdk(${jvm}/d-8 1.8.0_392 java javac jar)
jdk(${jvm}/e-22-no-java 22 javac jar)
file(MAKE_DIRECTORY ${jvm}/f-no-release/bin)
file(WRITE ${jvm}/f-no-release/bin/java "")
file(WRITE ${jvm}/g-a-file "")
file(CREATE_LINK ${jvm}/a-17 ${jvm}/0-default SYMBOLIC)
jdk(${WORK}/elsewhere/h-25 25.0.3 java javac jar jlink)
jdk(${WORK}/elsewhere/i-23 23 java jar)
jdk(${WORK}/elsewhere/k-24 24.0.1 java javac jar)
# Some builds write the release file's values unquoted.
file(WRITE ${WORK}/elsewhere/k-24/release "JAVA_VERSION=24.0.1\n")
# The PATH holds the javac of a case's JDK as a link, as the system's alternatives do.
file(MAKE_DIRECTORY ${WORK}/path)

# Each case: JAVA_HOME, the JDK the PATH's javac is in ("" for none), the list the finder writes
# ("|" between lines), the build's JDK and the first with jlink.
set(all "17\tjava javac jar jlink\t${jvm}/a-17|21\tjava\t${jvm}/c-21-jre")
set(h25 "25\tjava javac jar jlink\t${WORK}/elsewhere/h-25")
set(cases
  "none|||${all}|a-17|a-17"
  "JAVA_HOME first|${WORK}/elsewhere/h-25||${h25}|${all}|h-25|h-25"
  "JAVA_HOME a link to a listed JDK, with a slash|${jvm}/0-default/||${all}|a-17|a-17"
  "JAVA_HOME without javac: listed, not the build's|${WORK}/elsewhere/i-23||23\tjava jar\t${WORK}/elsewhere/i-23|${all}|a-17|a-17"
  "JAVA_HOME too old|${jvm}/b-11||${all}|a-17|a-17"
  "the PATH's javac before the directory||h-25|${h25}|${all}|h-25|h-25"
  "JAVA_HOME before the PATH's javac|${WORK}/elsewhere/k-24|h-25|24\tjava javac jar\t${WORK}/elsewhere/k-24|${h25}|${all}|k-24|h-25")

set(VX_JDK_PLACES ${jvm}/*)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(POP_FRONT fields label java_home path_jdk)
  list(POP_BACK fields want_jlink)
  list(POP_BACK fields want_build)
  list(JOIN fields "\n" want)
  set(ENV{JAVA_HOME} "${java_home}")
  file(REMOVE ${WORK}/path/javac)
  if(path_jdk)
    file(CREATE_LINK ${WORK}/elsewhere/${path_jdk}/bin/javac ${WORK}/path/javac SYMBOLIC)
  endif()
  set(ENV{PATH} ${WORK}/path)
  set(PROJECT_BINARY_DIR ${WORK}/build)
  unset(VX_JDK_CHECKED)
  include(${FINDER})
  file(STRINGS ${VX_JDK_LIST} got REGEX "^[^#]")
  list(JOIN got "\n" got)
  vx_jdk_with(jlink_jdk javac jar jlink)
  get_filename_component(got_build "${VX_JDK_HOME}" NAME)
  get_filename_component(got_jlink "${jlink_jdk}" NAME)
  if(NOT got STREQUAL want OR NOT got_build STREQUAL want_build
     OR NOT got_jlink STREQUAL want_jlink OR NOT VX_JAVAC STREQUAL "${VX_JDK_HOME}/bin/javac")
    message(SEND_ERROR "${label}: listed\n${got}\nnot\n${want}\nthe build's ${got_build} (not "
                       "${want_build}), with jlink ${got_jlink} (not ${want_jlink})")
  endif()
endforeach()
