# macOS bundles made on this (non-Mac) host by the bundle tool from the stand-in macOS runtimes and
# the cross-built universal launcher; nothing of them can run here, and nothing may be run.
#
#   cmake -DTOOL=<front end> -DLAUNCHER=<universal launcher> -DRUNTIMES=<stand-in runtimes>
#         -DJDK=<host JDK> -DJAVA_DIR=<test program jars> -DOBJDUMP=<llvm-objdump> -DNM=<llvm-nm>
#         -DMACOS_MIN=<the build's minimum macOS> -DWORK=<scratch directory> -P MacBundles.cmake
#
# For each runtime the bundle's launcher must hold exactly the runtime's slices and pass the
# launcher's Mach-O check, Info.plist must give the minimum macOS, the configuration and the
# property list must be those of a bundle made for this host with the same options, and the
# runtime's stand-in bin/java must never have run. A launcher that lacks a slice of the runtime,
# or is for another system, is refused in one line that names both, and --train is refused. Every
# fact that does not hold is reported ("mac bundles: ..."), then the script fails.
cmake_minimum_required(VERSION 3.25)

foreach(var TOOL LAUNCHER RUNTIMES JDK JAVA_DIR OBJDUMP NM WORK MACOS_MIN)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "mac bundles: ${var} not given")
  endif()
endforeach()

set(failures 0)
function(fail)
  string(CONCAT text ${ARGN})
  message(NOTICE "mac bundles: ${text}")
  set_property(GLOBAL APPEND PROPERTY vx_mac_failures "${text}")
endfunction()

# run(<prefix> <args>...): the tool; <prefix>_status, <prefix>_out, <prefix>_err.
function(run prefix)
  execute_process(COMMAND ${TOOL} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 240)
  set(${prefix}_status "${status}" PARENT_SCOPE)
  set(${prefix}_out "${out}" PARENT_SCOPE)
  set(${prefix}_err "${err}" PARENT_SCOPE)
endfunction()

# The same application in every bundle: class path, options and arguments with macros and spaces.
set(app_options
  --jar ${JAVA_DIR}/app.jar --jar ${JAVA_DIR}/lib.jar --main vx.app.Main
  "--jvm-option=-Dvx.data=$APPDIR/a b" --jvm-option -Xmx64m "--arg=$ROOTDIR/x" --arg two
  --app-version 1.2.3 --id com.example.tool)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# The host's bundle: its runtime jlinked from the host JDK, its launcher a stand-in of the host's
# kind (the JDK's java, never started), so that only the runtime and the launcher differ.
file(REAL_PATH ${JDK}/bin/java host_launcher)
run(host --jdk ${JDK} --launcher ${host_launcher} ${app_options} ${WORK}/host/App.app)
if(NOT host_status EQUAL 0)
  message(FATAL_ERROR "mac bundles: the host bundle was not made: ${host_err}")
endif()
file(READ ${WORK}/host/App.app/Contents/app/App.cfg host_cfg)
file(READ ${WORK}/host/App.app/Contents/Info.plist host_plist)

# Info.plist with LSMinimumSystemVersion taken out, and its value.
function(split_plist text out_rest out_minimum)
  set(minimum "")
  if(text MATCHES "<key>LSMinimumSystemVersion</key>[ \n]*<string>([^<]*)</string>")
    set(minimum "${CMAKE_MATCH_1}")
  endif()
  # A bundle for this host claims no macOS version at all.
  string(REGEX REPLACE "[ \t\n]*<key>LSMinimumSystemVersion</key>[ \t\n]*<string>[^<]*</string>" "" rest
         "${text}")
  set(${out_rest} "${rest}" PARENT_SCOPE)
  set(${out_minimum} "${minimum}" PARENT_SCOPE)
endfunction()
split_plist("${host_plist}" host_plist_rest host_minimum)

# <variant>|<slices>|<LSMinimumSystemVersion>: the build's minimum macOS, but where the runtime
# needs a later one.
set(variants
  "arm64|arm64|${MACOS_MIN}"
  "x86_64|x86_64|${MACOS_MIN}"
  "universal|arm64,x86_64|${MACOS_MIN}"
  "arm64-macos12|arm64|12.0")
foreach(row IN LISTS variants)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 variant)
  list(GET fields 1 slices)
  string(REPLACE "," ";" slices "${slices}")
  list(GET fields 2 minimum)

  # The stand-in runtime with a bin/java that leaves a mark when anything runs it.
  set(runtime ${WORK}/runtimes/${variant})
  file(COPY ${RUNTIMES}/${variant}/ DESTINATION ${runtime})
  set(mark ${WORK}/ran-${variant})
  file(WRITE ${runtime}/Contents/Home/bin/java "#!/bin/sh\ntouch '${mark}'\n")
  file(CHMOD ${runtime}/Contents/Home/bin/java PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

  set(bundle ${WORK}/${variant}/App.app)
  run(made --launcher ${LAUNCHER} --runtime-image ${runtime} ${app_options} ${bundle})
  if(NOT made_status EQUAL 0)
    fail("${variant}: the tool failed (${made_status}): ${made_err}")
    continue()
  endif()
  if(NOT made_err STREQUAL "")
    fail("${variant}: the tool wrote to standard error: ${made_err}")
  endif()
  if(NOT made_out MATCHES "vornalix-bundle: not signed: ")
    fail("${variant}: no line says the bundle is not signed: ${made_out}")
  endif()
  string(REPLACE ";" ", " slice_list "${slices}")
  if(NOT made_out MATCHES "vornalix-bundle: made [^\n]*/App.app for macOS ${slice_list} \\(not signed, not trained\\)\n")
    fail("${variant}: the result line does not say macOS ${slice_list} (not signed, not trained): ${made_out}")
  endif()
  if(EXISTS ${mark})
    fail("${variant}: the runtime's bin/java was run")
  endif()
  file(GLOB_RECURSE archives ${bundle}/*.jsa ${bundle}/*.aot)
  if(archives)
    fail("${variant}: archives were made: ${archives}")
  endif()

  set(exe ${bundle}/Contents/MacOS/App)
  string(REPLACE ";" "\\;" arch_arg "${slices}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DLAUNCHER=${exe} -DOBJDUMP=${OBJDUMP} -DNM=${NM}
                          "-DARCHITECTURES=${arch_arg}"
                          -P ${CMAKE_CURRENT_LIST_DIR}/../macho/CheckMachO.cmake
                  RESULT_VARIABLE check_status OUTPUT_VARIABLE check_out ERROR_VARIABLE check_out)
  if(NOT check_status EQUAL 0)
    fail("${variant}: the bundle's launcher fails the Mach-O check:\n${check_out}")
  endif()

  file(READ ${bundle}/Contents/app/App.cfg cfg)
  if(NOT cfg STREQUAL host_cfg)
    fail("${variant}: App.cfg differs from the host bundle's:\n${cfg}\n--- host:\n${host_cfg}")
  endif()
  file(READ ${bundle}/Contents/Info.plist plist)
  split_plist("${plist}" plist_rest plist_minimum)
  if(NOT plist_rest STREQUAL host_plist_rest)
    fail("${variant}: Info.plist differs from the host bundle's beyond LSMinimumSystemVersion")
  endif()
  if(NOT plist_minimum STREQUAL minimum)
    fail("${variant}: LSMinimumSystemVersion ${plist_minimum}, expected ${minimum}")
  endif()
  file(GLOB_RECURSE copied RELATIVE ${bundle}/Contents/runtime/Contents/Home
       ${bundle}/Contents/runtime/Contents/Home/*)
  list(SORT copied)
  if(NOT copied STREQUAL "bin/java;lib/libjli.dylib;release")
    fail("${variant}: the runtime is not copied as it is: ${copied}")
  endif()

  # Training would run the runtime: refused before anything is made.
  run(train --launcher ${LAUNCHER} --runtime-image ${runtime} ${app_options} --train
      ${WORK}/train-${variant}/App.app)
  if(train_status EQUAL 0 OR NOT train_err MATCHES "^vornalix-bundle: --train: [^\n]*\n$"
     OR EXISTS ${WORK}/train-${variant} OR EXISTS ${mark})
    fail("${variant}: --train not refused in one line before anything is made: ${train_err}")
  endif()
endforeach()

# The cross build's own tool finds the macOS launcher without --launcher.
run(default --runtime-image ${WORK}/runtimes/arm64 ${app_options} ${WORK}/default/App.app)
if(NOT default_status EQUAL 0)
  fail("without --launcher: the tool failed: ${default_err}")
endif()

# Launchers that cannot start the runtime: one line naming both, nothing at OUT.
# <case>|<launcher>|<runtime>|<what the line must hold>
set(thin_arm64 ${WORK}/arm64/App.app/Contents/MacOS/App)
set(refusals
  "a thin arm64 launcher, a universal runtime|${thin_arm64}|universal|--launcher ${thin_arm64} \\(macOS arm64\\) cannot start the macOS arm64, x86_64 runtime [^\n]*: the launcher has no x86_64"
  "a thin arm64 launcher, an x86_64 runtime|${thin_arm64}|x86_64|\\(macOS arm64\\) cannot start the macOS x86_64 runtime"
  "the host's launcher, a macOS runtime|${host_launcher}|arm64|--launcher ${host_launcher} \\([^)]*\\) cannot start the macOS arm64 runtime [^\n]*: give --launcher a macOS launcher")
foreach(row IN LISTS refusals)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 what)
  list(GET fields 1 launcher)
  list(GET fields 2 variant)
  list(GET fields 3 expected)
  run(refused --launcher ${launcher} --runtime-image ${WORK}/runtimes/${variant} ${app_options}
      ${WORK}/refused/App.app)
  if(refused_status EQUAL 0 OR NOT refused_err MATCHES "^vornalix-bundle: [^\n]*${expected}[^\n]*\n$")
    fail("${what}: not refused in one line naming both: ${refused_err}")
  endif()
  if(EXISTS ${WORK}/refused)
    fail("${what}: something was left at OUT")
  endif()
endforeach()

get_property(failed GLOBAL PROPERTY vx_mac_failures)
list(LENGTH failed count)
if(count GREATER 0)
  message(FATAL_ERROR "mac bundles: ${count} facts do not hold")
endif()
message(STATUS "mac bundles: passed: ${variants}")
