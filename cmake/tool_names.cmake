# A tool's name is its folder, its C++ namespace and, upper-cased, its DOS program NAME.COM, so
# it must be all three: one to eight lower-case letters, digits or underscores, a letter first,
# and not a DOS device (DOS would find the device under that name in every directory).
function(check_tool_name name)
  string(TOUPPER "${name}" dos_name)
  if(NOT name MATCHES "^[a-z][a-z0-9_]?[a-z0-9_]?[a-z0-9_]?[a-z0-9_]?[a-z0-9_]?[a-z0-9_]?[a-z0-9_]?$"
     OR dos_name MATCHES "^(CON|NUL|PRN|AUX|CLOCK|COM[1-4]|LPT[1-3])$")
    # The leading blank keeps CMake from breaking the line.
    message(FATAL_ERROR " PROJECT_TOOLS: \"${name}\" is not a tool name: it must be a DOS "
      "program name of at most 8 characters, lower-case letters, digits or underscores, a letter "
      "first, and no DOS device")
  endif()
endfunction()

# Run as a script (cmake -DNAME=... -P cmake/tool_names.cmake), it checks one name.
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED NAME)
  check_tool_name("${NAME}")
endif()
