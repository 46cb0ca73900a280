# The bash completion of a program offers every option its --help-all lists,
# and the choices of an option with a fixed set of values (cmake -P).
#
# -D arguments: PROGRAM (the built program), SCRIPT (its completion script),
# WORDS_OPTION and WORDS (optional: an option and the values it completes
# to, separated by blanks).
cmake_minimum_required(VERSION 3.19)

find_program(BASH bash)
if(NOT BASH)
  message(NOTICE "skipped: bash is missing")
  cmake_language(EXIT 77)
endif()
get_filename_component(name ${PROGRAM} NAME)
string(REGEX REPLACE "[^A-Za-z0-9]" "_" function "_${name}")

# What the completion offers for the words of a command line, the last one
# being completed; one word a line.
function(complete out)
  set(words "")
  foreach(word IN LISTS ARGN)
    string(APPEND words " '${word}'")
  endforeach()
  execute_process(COMMAND ${BASH} -c
    "source '${SCRIPT}' && COMP_WORDS=(${name}${words}) && COMP_CWORD=\${#COMP_WORDS[@]} && COMP_CWORD=$((COMP_CWORD - 1)) && ${function} && printf '%s\\n' \"\${COMPREPLY[@]}\""
    RESULT_VARIABLE rc OUTPUT_VARIABLE offered ERROR_VARIABLE errors)
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "completing '${ARGN}' failed (${rc}): ${errors}")
  endif()
  string(REGEX REPLACE "\n$" "" offered "${offered}")
  string(REPLACE "\n" ";" offered "${offered}")
  set(${out} "${offered}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${PROGRAM} --help-all RESULT_VARIABLE rc
                OUTPUT_VARIABLE help)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM} --help-all failed (${rc})")
endif()
string(REGEX MATCHALL "(^|[ ,\n])--?[a-z][a-z-]*" options "${help}")
complete(offered "-")
list(LENGTH options count)
if(count LESS 3)
  message(FATAL_ERROR "found only ${count} options in --help-all")
endif()
foreach(option IN LISTS options)
  string(REGEX REPLACE "^[ ,\n]" "" option "${option}")
  if(NOT option IN_LIST offered)
    message(FATAL_ERROR "'${name} -<TAB>' does not offer ${option}: ${offered}")
  endif()
endforeach()

if(WORDS_OPTION)
  complete(values "${WORDS_OPTION}" "")
  string(REPLACE " " ";" want "${WORDS}")
  if(NOT values STREQUAL want)
    message(FATAL_ERROR
      "'${name} ${WORDS_OPTION} <TAB>' offers '${values}', not '${want}'")
  endif()
endif()
