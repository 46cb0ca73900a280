# Every option that a program's --help-all lists stands in its man page
# (cmake -P). Exits with code 77 (skipped) where no page was made, as on a
# machine without help2man.
#
# -D arguments: PROGRAM (the built program), PAGE (its man page).
cmake_minimum_required(VERSION 3.19)

if(NOT EXISTS "${PAGE}")
  message(NOTICE "skipped: no man page '${PAGE}' (help2man is missing)")
  cmake_language(EXIT 77)
endif()
execute_process(COMMAND ${PROGRAM} --help-all RESULT_VARIABLE rc
                OUTPUT_VARIABLE help ERROR_VARIABLE help)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM} --help-all failed (${rc}): ${help}")
endif()
file(READ "${PAGE}" page)
# roff writes a minus as \-.
string(REPLACE "\\-" "-" page "${page}")
string(REGEX MATCHALL "(^|[ ,])--?[a-z][a-z-]*" options "${help}")
list(LENGTH options count)
if(count LESS 3)
  message(FATAL_ERROR "found only ${count} options in --help-all:\n${help}")
endif()
foreach(option IN LISTS options)
  string(REGEX REPLACE "^[ ,]" "" option "${option}")
  string(REGEX MATCH "(^|[^a-z-])${option}([^a-z-]|$)" found "${page}")
  if(NOT found)
    message(FATAL_ERROR "the man page ${PAGE} lacks the option ${option}")
  endif()
endforeach()
