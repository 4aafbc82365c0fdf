# Checks a built macOS launcher with LLVM's Mach-O tools against what the launcher must be: a
# universal file with exactly one slice per architecture, each slice holding every fact below.
#
#   cmake -DLAUNCHER=<file> -DOBJDUMP=<llvm-objdump> -DNM=<llvm-nm> [-DARCHITECTURES=<a;b>]
#         [-DBUILD_PATHS=<dir;dir>] -P CheckMachO.cmake
#
# ARCHITECTURES are the slices the build was asked for (default: the universal launcher's);
# BUILD_PATHS the directories of the machine that built it, which its bytes must not name. Every
# fact that does not hold is reported on a line of its own ("launcher check: ...", with the
# slice's architecture first where the fact is one slice's), and the script then fails. The expected facts are written here, not read from the build's inputs, so a
# build whose exports list or link line went wrong is caught. Anything the tools print in a form
# this script does not know fails the check, so a change of their output cannot make it pass
# without looking.
cmake_minimum_required(VERSION 3.25)

# What the runtime looks up in the launcher: main, to enter it again, and the four functions of
# the launcher's interface.
set(expected_exports
  _main
  _jvmLauncherGetAPI
  _jvmLauncherCreateJvmlLauncherData
  _jvmLauncherLog
  _jvmLauncherStartJvm)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/macos-target.cmake)
set(expected_platform macos)
set(expected_minos ${VX_MACOS_MIN_VERSION})
set(expected_rpath "@loader_path/server")
set(required_libraries
  /usr/lib/libSystem.B.dylib
  /System/Library/Frameworks/Cocoa.framework/Versions/A/Cocoa
  /System/Library/Frameworks/CoreFoundation.framework/Versions/A/CoreFoundation)
# Calls that must be bound to a library of their own, each as <symbol>:<library's short name>:
# the alert a failed start shows where no terminal sees its line.
set(required_imports _CFUserNotificationDisplayNotice:CoreFoundation)
# A Mac build links the C++ runtime dynamically; the cross build links it in.
set(optional_libraries /usr/lib/libc++.1.dylib)
# The CPU type in the header of each architecture's slice.
set(cputype_arm64 ARM64)
set(cputype_x86_64 X86_64)

foreach(var LAUNCHER OBJDUMP NM)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "launcher check: usage: cmake -DLAUNCHER=<file> -DOBJDUMP=<llvm-objdump> "
                        "-DNM=<llvm-nm> -P CheckMachO.cmake (${var} not given)")
  endif()
endforeach()
if(NOT EXISTS "${LAUNCHER}")
  message(FATAL_ERROR "launcher check: ${LAUNCHER}: no such file")
endif()
if(NOT DEFINED ARCHITECTURES)
  set(ARCHITECTURES ${VX_MACOS_ARCHITECTURES})
endif()

# Reports a fact that does not hold; inside check_slice, as that slice's.
function(fail)
  string(CONCAT text ${ARGN})
  if(DEFINED slice)
    set(text "${slice}: ${text}")
  endif()
  message(NOTICE "launcher check: ${text}")
  set_property(GLOBAL APPEND PROPERTY vx_check_failures "${text}")
endfunction()

# Runs a tool on the launcher; its standard output, split into lines, goes to <lines_var>.
function(run_tool lines_var)
  execute_process(COMMAND ${ARGN} "${LAUNCHER}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " cmd "${ARGN}")
    message(FATAL_ERROR "launcher check: ${cmd} ${LAUNCHER} failed (${rc}): ${err}")
  endif()
  string(REPLACE ";" "\\;" out "${out}")
  string(REPLACE "\n" ";" out "${out}")
  set(${lines_var} "${out}" PARENT_SCOPE)
endfunction()

# The short name nm gives a library in "(from <name>)": Foo for .../Foo.framework/[Versions/A/]Foo,
# libfoo for .../libfoo[.A].dylib.
function(short_name out path)
  get_filename_component(base "${path}" NAME)
  if(path MATCHES "/([^/]+)\\.framework/(Versions/[^/]+/)?([^/]+)$" AND
     CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_3)
    set(name "${CMAKE_MATCH_1}")
  elseif(base MATCHES "^(.+)\\.[^.]\\.dylib$")
    set(name "${CMAKE_MATCH_1}")
  elseif(base MATCHES "^(.+)\\.dylib$")
    set(name "${CMAKE_MATCH_1}")
  else()
    set(name "${base}")
  endif()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

# The items, comma-separated, at most the first <max> of them: "none" for no items.
function(join_some out max)
  set(items ${ARGN})
  list(LENGTH items n)
  if(n EQUAL 0)
    set(text "none")
  elseif(n GREATER max)
    list(SUBLIST items 0 ${max} items)
    string(REPLACE ";" ", " text "${items}")
    math(EXPR more "${n} - ${max}")
    string(APPEND text " and ${more} more")
  else()
    string(REPLACE ";" ", " text "${items}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(join out)
  join_some(text 1000 ${ARGN})
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# --- Slices -------------------------------------------------------------------------------------

# The architectures of a universal file's slices, or of a thin file's one header.
run_tool(lines "${OBJDUMP}" --macho --universal-headers)
set(slices "")
set(universal FALSE)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "Fat headers")
    set(universal TRUE)
  elseif(line MATCHES "^architecture (.+)$")
    list(APPEND slices "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT universal)
  run_tool(lines "${OBJDUMP}" --macho --private-headers)
  foreach(arch IN LISTS VX_MACOS_ARCHITECTURES)
    if(";${lines};" MATCHES ";[ ]*MH_MAGIC_64 +${cputype_${arch}} ")
      list(APPEND slices ${arch})
    endif()
  endforeach()
endif()
set(want_slices ${ARCHITECTURES})
list(SORT want_slices)
set(have_slices ${slices})
list(SORT have_slices)
if(NOT have_slices STREQUAL want_slices)
  join(want ${want_slices})
  join(have ${slices})
  if(universal)
    set(have "a universal file of ${have}")
  else()
    set(have "a thin file of ${have}")
  endif()
  fail("slices: expected exactly one for each of ${want}, found ${have}")
endif()

# Every fact of one slice.
function(check_slice slice)
  # --- Header and load commands -------------------------------------------------------------------

  run_tool(lines "${OBJDUMP}" --macho --private-headers --arch=${slice})

  set(headers 0)
  set(state "")
  set(ncmds 0)  # load commands parsed
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "Mach header")
      math(EXPR headers "${headers} + 1")
      set(state columns)
    elseif(state STREQUAL "columns")
      string(REGEX REPLACE " +" ";" columns "${line}")
      set(state values)
    elseif(state STREQUAL "values")
      # One word per column, the flags last and as many words as there are flags.
      string(REGEX REPLACE " +" ";" values "${line}")
      list(LENGTH columns ncolumns)
      list(LENGTH values nvalues)
      list(FIND columns flags flags_at)
      math(EXPR last "${ncolumns} - 1")
      if(NOT flags_at EQUAL last OR nvalues LESS last)
        fail("Mach header: expected the columns magic ... flags and a value for each, found "
             "\"${columns}\" and \"${line}\"")
      else()
        foreach(i RANGE 0 ${last})
          list(GET columns ${i} column)
          if(i EQUAL last)
            list(SUBLIST values ${last} -1 value)
            string(REPLACE ";" " " value "${value}")
          else()
            list(GET values ${i} value)
          endif()
          set(header_${column} "${value}")
        endforeach()
      endif()
      set(state "")
    elseif(line MATCHES "^Load command ([0-9]+)$")
      if(NOT CMAKE_MATCH_1 EQUAL ncmds)
        fail("load commands: expected load command ${ncmds} next, found \"${line}\"")
      endif()
      set(cur ${ncmds})
      math(EXPR ncmds "${ncmds} + 1")
      set(state command)
    elseif(state STREQUAL "command")
      if(line MATCHES "^cmd (.+)$")
        set(cmd_${cur} "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^(name|path) (.+) \\(offset [0-9]+\\)$")
        set(arg_${cur} "${CMAKE_MATCH_2}")
      elseif(line MATCHES "^(platform|minos|datasize) +([^ ]+)$")
        set(${CMAKE_MATCH_1}_${cur} "${CMAKE_MATCH_2}")
      endif()
    endif()
  endforeach()

  if(NOT headers EQUAL 1)
    fail("Mach header: expected one, found ${headers}")
  endif()
  set(want_header "MH_MAGIC_64 ${cputype_${slice}} EXECUTE")
  set(have_header "${header_magic} ${header_cputype} ${header_filetype}")
  if(have_header STREQUAL "  ")
    set(have_header "no header")
  endif()
  if(NOT have_header STREQUAL want_header)
    fail("Mach header: expected a 64-bit ${slice} executable (${want_header}), found ${have_header}")
  endif()
  if(ncmds EQUAL 0 OR NOT "${header_ncmds}" STREQUAL "${ncmds}")
    fail("load commands: expected as many as the header's ncmds (${header_ncmds}), "
         "found ${ncmds}")
  endif()

  set(builds "")
  set(rpaths "")
  set(dylibs "")        # install names, in load command order
  set(dylib_kinds "")   # "<command> <install name>", for the report
  set(signatures "")
  if(ncmds GREATER 0)
    math(EXPR last "${ncmds} - 1")
    foreach(i RANGE 0 ${last})
      set(cmd "${cmd_${i}}")
      if(cmd STREQUAL "")
        fail("load commands: expected a cmd line in load command ${i}, found none")
      elseif(cmd STREQUAL "LC_BUILD_VERSION")
        list(APPEND builds "platform ${platform_${i}} minos ${minos_${i}}")
      elseif(cmd STREQUAL "LC_RPATH")
        if(NOT DEFINED arg_${i})
          fail("LC_RPATH: expected a path in load command ${i}, found none")
        endif()
        list(APPEND rpaths "${arg_${i}}")
      elseif(cmd MATCHES "^LC_(LOAD|LOAD_WEAK|REEXPORT|LAZY_LOAD|LOAD_UPWARD)_DYLIB$")
        if(NOT DEFINED arg_${i})
          fail("${cmd}: expected a library name in load command ${i}, found none")
        endif()
        list(APPEND dylibs "${arg_${i}}")
        list(APPEND dylib_kinds "${cmd} ${arg_${i}}")
      elseif(cmd STREQUAL "LC_CODE_SIGNATURE")
        list(APPEND signatures "${datasize_${i}}")
      endif()
    endforeach()
  endif()

  set(want_build "platform ${expected_platform} minos ${expected_minos}")
  if(NOT builds STREQUAL want_build)
    join(found ${builds})
    fail("LC_BUILD_VERSION: expected one, ${want_build}, found ${found}")
  endif()

  if(NOT rpaths STREQUAL expected_rpath)
    list(LENGTH rpaths n)
    join(found ${rpaths})
    fail("LC_RPATH: expected exactly one, ${expected_rpath}, found ${n}: ${found}")
  endif()

  list(LENGTH signatures n)
  if(NOT n EQUAL 1 OR NOT signatures MATCHES "^[0-9]+$" OR signatures EQUAL 0)
    join(found ${signatures})
    fail("LC_CODE_SIGNATURE: expected one with signature data, found ${n} (datasize ${found})")
  endif()

  foreach(lib IN LISTS required_libraries)
    if(NOT "LC_LOAD_DYLIB ${lib}" IN_LIST dylib_kinds)
      join(found ${dylib_kinds})
      fail("libraries: expected LC_LOAD_DYLIB ${lib}, found ${found}")
    endif()
  endforeach()
  set(allowed_libraries ${required_libraries} ${optional_libraries})
  foreach(entry IN LISTS dylib_kinds)
    string(REGEX REPLACE "^[^ ]+ " "" lib "${entry}")
    if(NOT lib IN_LIST allowed_libraries)
      join(allowed ${allowed_libraries})
      fail("libraries: expected no library but ${allowed}, found ${entry}")
    endif()
  endforeach()

  # --- Symbols ------------------------------------------------------------------------------------

  # Without the two-level namespace an undefined symbol is looked up in every loaded library.
  if(NOT " ${header_flags} " MATCHES " TWOLEVEL ")
    fail("Mach header: expected the TWOLEVEL flag (each symbol bound to its library), "
         "found flags ${header_flags}")
  endif()

  set(loaded_names "")
  foreach(lib IN LISTS dylibs)
    short_name(name "${lib}")
    list(APPEND loaded_names "${name}")
  endforeach()

  run_tool(lines "${NM}" -g -m --arch=${slice})

  set(exports "")
  set(nundefined 0)
  set(nsymbols 0)
  set(bad_bindings "")  # how each wrongly bound symbol is bound; its symbols in unbound_<how>
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      continue()
    endif()
    math(EXPR nsymbols "${nsymbols} + 1")
    if(line MATCHES "^ *\\(undefined\\) (weak )?external ([^ ]+)( \\((.+)\\))?$")
      math(EXPR nundefined "${nundefined} + 1")
      set(symbol "${CMAKE_MATCH_2}")
      set(how "${CMAKE_MATCH_4}")
      set(bound_${symbol} "${how}")
      if(how MATCHES "^from (.+)$" AND CMAKE_MATCH_1 IN_LIST loaded_names)
        continue()
      elseif(how STREQUAL "")
        set(how "no library")
      endif()
      string(MAKE_C_IDENTIFIER "${how}" key)
      if(NOT how IN_LIST bad_bindings)
        list(APPEND bad_bindings "${how}")
      endif()
      list(APPEND unbound_${key} "${symbol}")
    elseif(line MATCHES "^[0-9a-f]+ (.+ )?external ([^ ]+)$")
      list(APPEND exports "${CMAKE_MATCH_2}")
    else()
      fail("symbols: expected a defined or undefined external symbol, found \"${line}\"")
    endif()
  endforeach()

  # One line for each way symbols are wrongly bound, naming the first few.
  join(names ${loaded_names})
  foreach(how IN LISTS bad_bindings)
    string(MAKE_C_IDENTIFIER "${how}" key)
    list(LENGTH unbound_${key} n)
    join_some(some 5 ${unbound_${key}})
    fail("undefined symbols: expected each bound to a loaded library (${names}), "
         "found ${n} with ${how}: ${some}")
  endforeach()

  list(SORT exports)
  set(want_exports ${expected_exports})
  list(SORT want_exports)
  if(NOT exports STREQUAL want_exports)
    set(missing ${want_exports})
    list(REMOVE_ITEM missing ${exports})
    set(extra ${exports})
    list(REMOVE_ITEM extra ${want_exports})
    join(want ${want_exports})
    join(missing ${missing})
    join_some(extra 10 ${extra})
    list(LENGTH exports n)
    fail("defined external symbols: expected exactly ${want}, found ${n}, missing ${missing}, "
         "extra ${extra}")
  endif()
  if(nundefined EQUAL 0)
    fail("symbols: expected undefined symbols bound to libSystem, found none in ${nsymbols} "
         "symbol lines")
  endif()
  foreach(import IN LISTS required_imports)
    string(REPLACE ":" ";" import "${import}")
    list(GET import 0 symbol)
    list(GET import 1 library)
    if(NOT "${bound_${symbol}}" STREQUAL "from ${library}")
      set(how "${bound_${symbol}}")
      if(NOT DEFINED bound_${symbol})
        set(how "not imported")
      elseif(how STREQUAL "")
        set(how "bound to no library")
      endif()
      fail("imports: expected ${symbol} from ${library}, found it ${how}")
    endif()
  endforeach()

  # Stripped: no debug map (stabs, which name the build machine's objects) and no local symbol.
  run_tool(lines "${NM}" -a --arch=${slice})
  set(unstripped "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]* *- [0-9a-f]+ [0-9a-f]+ +([A-Z_]+) ?(.*)$")
      list(APPEND unstripped "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
    elseif(line MATCHES "^[0-9a-f]* +([a-z]) (.*)$" AND NOT CMAKE_MATCH_2 STREQUAL "__mh_execute_header")
      # The executable's header symbol stays: dyld refers to it.
      list(APPEND unstripped "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
    endif()
  endforeach()
  if(unstripped)
    list(LENGTH unstripped n)
    join_some(some 3 ${unstripped})
    fail("symbols: expected only external ones (stripped), found ${n} debug map entries and "
         "local symbols: ${some}")
  endif()

  join(libs ${dylibs})
  string(REPLACE ";" ", " imports "${required_imports}")
  string(CONCAT summary "${slice}: ${want_build}, run path ${expected_rpath}, the five exports, "
         "libraries ${libs}, code signature, ${nundefined} undefined symbols each bound to a "
         "loaded library (${imports} among them), stripped")
  set_property(GLOBAL APPEND PROPERTY vx_check_summaries "${summary}")
endfunction()

foreach(arch IN LISTS slices)
  if(DEFINED cputype_${arch})
    check_slice(${arch})
  endif()
endforeach()

# The build machine's directories, anywhere in the file's bytes.
foreach(dir IN LISTS BUILD_PATHS)
  string(REGEX REPLACE "([][+.*?()^$|\\])" "\\\\\\1" pattern "${dir}")
  file(STRINGS "${LAUNCHER}" named REGEX "${pattern}")
  if(named)
    list(LENGTH named n)
    list(GET named 0 first)
    fail("build paths: expected no string naming ${dir}, found ${n}, first \"${first}\"")
  endif()
endforeach()

get_property(failures GLOBAL PROPERTY vx_check_failures)
list(LENGTH failures failures)
if(failures GREATER 0)
  message(FATAL_ERROR "launcher check: ${LAUNCHER}: ${failures} failed")
endif()
get_property(summaries GLOBAL PROPERTY vx_check_summaries)
string(REPLACE ";" "; " summaries "${summaries}")
message(STATUS "launcher check: ${LAUNCHER}: passed: ${summaries}")
