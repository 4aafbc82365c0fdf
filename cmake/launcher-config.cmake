# The names of a launcher configuration, read by the launcher and the fuzz targets (generated
# headers), the bundle tool (files of its jar) and the README check.

# The macros a configuration's values may hold, each standing for a directory of the bundle. The
# application directory's comes first: the tool writes its paths with it.
set(VX_MACRO_APPDIR "$APPDIR")
set(VX_MACRO_ROOTDIR "$ROOTDIR")
set(VX_MACRO_BINDIR "$BINDIR")
set(VX_MACROS ${VX_MACRO_APPDIR} ${VX_MACRO_ROOTDIR} ${VX_MACRO_BINDIR})

# The sections and properties, each as <identifier>=<name>, or as <name> alone when the two are the
# same: the launcher's code knows it as SectionName::<identifier> or PropertyName::<identifier>,
# the tool by the identifier too. The launcher reads the *_READ ones; it accepts the *_ACCEPTED
# ones as well, keeping their lines and reading nothing from them; it skips any other.
set(VX_CFG_SECTIONS_READ Application JavaOptions ArgOptions)
set(VX_CFG_SECTIONS_ACCEPTED AppCDSJavaOptions AppCDSGenerateCacheJavaOptions)
set(VX_CFG_PROPERTIES_READ
  mainjar=app.mainjar mainmodule=app.mainmodule mainclass=app.mainclass classpath=app.classpath
  modulepath=app.modulepath runtime=app.runtime splash=app.splash javaOptions=java-options
  arguments=arguments)
set(VX_CFG_PROPERTIES_ACCEPTED version=app.version memory=app.memory)

# vx_cfg_names(<ids_var> <names_var> <entry>...): the identifiers and the names of the entries,
# in their order, each once. A name goes into C++ string literals and is matched byte for byte, a
# section's between '[' and ']', a property's before '=': letters, digits, '.', '-' and '_' only.
function(vx_cfg_names ids_var names_var)
  set(ids)
  set(names)
  foreach(entry ${ARGN})
    if(entry MATCHES "^([^=]*)=(.*)$")
      set(id "${CMAKE_MATCH_1}")
      set(name "${CMAKE_MATCH_2}")
    else()
      set(id "${entry}")
      set(name "${entry}")
    endif()
    if(NOT id MATCHES "^[A-Za-z_][A-Za-z0-9_]*$" OR NOT name MATCHES "^[A-Za-z0-9._-]+$"
       OR id IN_LIST ids OR name IN_LIST names)
      message(FATAL_ERROR "launcher-config.cmake: bad configuration name entry \"${entry}\"")
    endif()
    list(APPEND ids "${id}")
    list(APPEND names "${name}")
  endforeach()
  set(${ids_var} ${ids} PARENT_SCOPE)
  set(${names_var} ${names} PARENT_SCOPE)
endfunction()
