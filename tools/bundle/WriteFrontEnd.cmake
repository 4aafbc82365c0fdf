# Writes the front end from its configured text, with the options that take a value as the
# compiled option table gives them (cmake -P, at build time, once the jar is built):
#   -DJAVA=<java> -DJAR=<the tool's jar> -DIN=<configured text> -DOUT=<front end>
execute_process(COMMAND ${JAVA} -cp ${JAR} vornalix.bundle.options.OptionTable value-options
  OUTPUT_VARIABLE value_options RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0 OR NOT " ${value_options} " MATCHES " --jdk ")
  message(FATAL_ERROR "The tool's option table gave no options that take a value with --jdk (${status}): ${value_options}")
endif()
file(READ ${IN} text)
string(REPLACE "@VX_VALUE_OPTIONS@" "${value_options}" text "${text}")
file(WRITE ${OUT}.tmp "${text}")
file(CHMOD ${OUT}.tmp FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
file(RENAME ${OUT}.tmp ${OUT})
