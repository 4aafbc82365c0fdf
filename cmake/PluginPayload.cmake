# What the build-tool plugins carry inside their jars, made once for each of them.

# Makes <embedded>/ and its stamp <embedded>.stamp, on which the plugin's jar depends: the tool's
# jar unpacked without its manifest (the plugin's jar has its own), and under <resources> (the
# plugin's package, e.g. vornalix/gradle) the launcher, its entitlements and, where the kit has
# one, the tool's child keeper.
function(vx_plugin_payload embedded resources)
  set(keeper_copy)
  set(keeper_target)
  if(TARGET vornalix_reaper)
    set(keeper_copy COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vornalix_reaper>
                    ${embedded}/${resources}/vornalix-reaper)
    set(keeper_target vornalix_reaper)
  endif()
  set(entitlements ${PROJECT_SOURCE_DIR}/src/macosx/native/launcher/launcher.entitlements)
  add_custom_command(
    OUTPUT ${embedded}.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${embedded}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${embedded}/${resources}
    COMMAND ${CMAKE_COMMAND} -E chdir ${embedded} ${VX_JAR} --extract --file ${VX_TOOL_JAR}
    COMMAND ${CMAKE_COMMAND} -E rm ${embedded}/META-INF/MANIFEST.MF
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:launcher> ${embedded}/${resources}/vornalix-launcher
    COMMAND ${CMAKE_COMMAND} -E copy ${entitlements} ${embedded}/${resources}/launcher.entitlements
    ${keeper_copy}
    COMMAND ${CMAKE_COMMAND} -E touch ${embedded}.stamp
    DEPENDS ${VX_TOOL_JAR} launcher ${entitlements} ${keeper_target}
    VERBATIM)
endfunction()
