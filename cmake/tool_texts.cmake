# A tool's texts, each written once in its folder, and what CMake makes of them:
#   NAME/dos_usage.txt  the lines that the tool prints when it is run without arguments,
#                       byte for byte (trailing blanks included);
#   NAME/synopsis.txt   the arguments, one line: NAME for an argument, [NAME] for an optional
#                       one;
#   NAME/summary.txt    what --help says of the tool, lines of at most 80 characters; a blank
#                       line parts paragraphs, a line indented by two blanks is shown as it is.
# From them: generated/NAME/dos_usage.inc and generated/NAME/help.inc, string literals for
# the C++ code, and for the manual page the mdoc texts NAME_MAN_SYNOPSIS, NAME_MAN_SUMMARY and
# NAME_MAN_DOS_USAGE.

# A text file's contents, each line ended by a line feed. Lines are taken one at a time with
# next_text_line, without CMake lists, whose brackets and semicolons would change the text.
function(read_text variable file)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: each tool of PROJECT_TOOLS writes its texts there")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} text)
  if(NOT text MATCHES "\n$")
    string(APPEND text "\n")
  endif()
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# The first line of `text_variable` into `line_variable`, and the rest left in the text.
macro(next_text_line line_variable text_variable)
  string(FIND "${${text_variable}}" "\n" line_end)
  string(SUBSTRING "${${text_variable}}" 0 ${line_end} ${line_variable})
  math(EXPR line_end "${line_end} + 1")
  string(SUBSTRING "${${text_variable}}" ${line_end} -1 ${text_variable})
endmacro()

# A line as a C string literal.
function(c_string_literal variable line)
  string(REPLACE "\\" "\\\\" line "${line}")
  string(REPLACE "\"" "\\\"" line "${line}")
  set(${variable} "\"${line}" PARENT_SCOPE)
endfunction()

# A line as mdoc text: backslashes written as \e, and a line that would start with a dot or
# an apostrophe, which would make it a request, behind the zero-width \&.
function(mdoc_text variable line)
  string(REPLACE "\\" "\\e" line "${line}")
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" line "${line}")
  set(${variable} "${line}" PARENT_SCOPE)
endfunction()

# Writes `content` to `file` only when it differs, so that an unchanged text rebuilds nothing.
function(write_if_changed file content)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${file} "${content}")
endfunction()

function(write_tool_texts tool)
  set(folder ${CMAKE_CURRENT_SOURCE_DIR}/${tool})
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated/${tool})

  # The DOS usage: one literal per line, for an array of lines; blanks at a line's end do not
  # show on the page and stay out of it.
  read_text(text ${folder}/dos_usage.txt)
  set(literals "")
  set(page ".Bd -literal")
  while(NOT text STREQUAL "")
    next_text_line(line text)
    c_string_literal(literal "${line}")
    string(APPEND literals "${literal}\",\n")
    string(REGEX REPLACE " +$" "" line "${line}")
    mdoc_text(line "${line}")
    string(APPEND page "\n${line}")
  endwhile()
  write_if_changed(${generated}/dos_usage.inc "${literals}")
  set(${tool}_MAN_DOS_USAGE "${page}\n.Ed" PARENT_SCOPE)

  # The synopsis: the usage lines of --help, and the same arguments as mdoc.
  read_text(arguments ${folder}/synopsis.txt)
  string(STRIP "${arguments}" arguments)
  string(LENGTH "usage: " indent)
  string(REPEAT " " ${indent} indent)
  c_string_literal(help "usage: ${tool} ${arguments}")
  c_string_literal(other "${indent}${tool} --help | --version")
  string(APPEND help "\\n\"\n${other}\\n\"\n\"\\n\"\n")
  set(page ".Nm")
  string(REGEX MATCHALL "[^ ]+" words "${arguments}")
  foreach(word IN LISTS words)
    if(word MATCHES "^\\[(.+)\\]$")
      string(APPEND page "\n.Op Ar ${CMAKE_MATCH_1}")
    else()
      string(APPEND page "\n.Ar ${word}")
    endif()
  endforeach()
  set(${tool}_MAN_SYNOPSIS "${page}\n.Nm\n.Fl \\-help | \\-version" PARENT_SCOPE)

  # The summary: as --help prints it, and as mdoc paragraphs with literal displays.
  read_text(text ${folder}/summary.txt)
  set(page "")
  set(in_display FALSE)
  while(NOT text STREQUAL "")
    next_text_line(line text)
    c_string_literal(literal "${line}")
    string(APPEND help "${literal}\\n\"\n")
    if(line MATCHES "^  (.*)$")
      mdoc_text(shown "${CMAKE_MATCH_1}")
      if(NOT in_display)
        string(APPEND page ".Bd -literal -offset indent\n")
        set(in_display TRUE)
      endif()
      string(APPEND page "${shown}\n")
      continue()
    endif()
    # Text after a display starts a paragraph of its own, so that a blank line parts them on
    # the page as it does before the display.
    if(in_display)
      string(APPEND page ".Ed\n")
      set(in_display FALSE)
      if(NOT line STREQUAL "")
        string(APPEND page ".Pp\n")
      endif()
    endif()
    if(line STREQUAL "")
      string(APPEND page ".Pp\n")
    else()
      mdoc_text(shown "${line}")
      string(APPEND page "${shown}\n")
    endif()
  endwhile()
  if(in_display)
    string(APPEND page ".Ed\n")
  endif()
  string(REGEX REPLACE "\n$" "" page "${page}")
  set(${tool}_MAN_SUMMARY "${page}" PARENT_SCOPE)

  write_if_changed(${generated}/help.inc "${help}")
endfunction()
