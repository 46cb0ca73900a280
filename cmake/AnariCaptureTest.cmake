# anari_capture_add_test: a CTest test that runs an ANARI application with
# the capture device and compares every capture it writes with a baseline.
#
#   anari_capture_add_test(NAME <name>
#                          COMMAND <program> [<arg>...]
#                          BASELINE_DIR <dir>
#                          [VELCOMP_OPTIONS <option>...]
#                          [ENVIRONMENT <var>=<value>...])
#
# COMMAND may start with an executable target of the project. The program
# runs with ANARI_LIBRARY=capture, so an application that loads the ANARI
# library "environment" gets the capture device; one that names its library
# must be told to load "capture" (for instance through an argument in
# COMMAND). ANARI_CAPTURE_DIR points at a capture directory made fresh for
# every run, <build dir>/anari_capture/<name>, which stays for inspection
# afterwards; LD_LIBRARY_PATH starts with the directory of the device
# library. ENVIRONMENT is set before those three.
#
# The test fails when the program exits non-zero (or by a signal, or cannot
# be started), writes no capture, a capture exists only in the run or only in
# the baseline, or velcomp (run on the baseline and run directories with
# VELCOMP_OPTIONS, such as --abs-tol 1e-6, --unordered-array world.surface or
# --ignore-calls) finds a difference; its report is printed, and the paths
# of velcomp's HTML report (velcomp-report.html in the capture directory) and
# of the run's captures and the command that records them as the baseline,
# each on a line of its own. Comparing
# scenes, --ignore-calls keeps a harmless change in how often the
# application calls the API from failing the test (--call-names-only still
# fails it for a call made on one side only). With an installed velcomp the
# options are checked when the project is configured.
#
# With ANARI_CAPTURE_RECORD=1 in the environment of ctest the test records
# instead: after a successful run, the baseline directory's *.capture files
# and blobs/*.bin are replaced by the run's captures and the blobs they name.
# A relative BASELINE_DIR is taken from the current source directory, so
# that baselines can be committed. Every test carries the label
# "anari_capture":
#
#   ANARI_CAPTURE_RECORD=1 ctest -L anari_capture

include_guard(GLOBAL)

# Writes each argument as a bracket argument, so that no CMake syntax in it
# is evaluated when the driver reads the list back.
function(_anari_capture_bracket_list out)
  set(text "")
  foreach(item IN LISTS ARGN)
    if(item MATCHES "]==]")
      message(FATAL_ERROR
        "anari_capture_add_test: the argument '${item}' contains ']==]'")
    endif()
    string(APPEND text " [==[${item}]==]")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A typo in VELCOMP_OPTIONS is a configure error naming the option, checked
# by the installed velcomp itself; a velcomp built in the same project does
# not exist yet, and its tests report bad options when they run.
function(_anari_capture_check_options name)
  # The helper runs the comparison itself; with --check-options in the list
  # velcomp would compare nothing and every test would fail without a reason.
  if("--check-options" IN_LIST ARGN)
    message(FATAL_ERROR "anari_capture_add_test(${name}): VELCOMP_OPTIONS: "
      "--check-options is not for a comparison: the test would compare "
      "nothing (the helper checks the options when the project is "
      "configured)")
  endif()
  if(NOT ARGN OR NOT TARGET anari_capture::velcomp)
    return()
  endif()
  get_target_property(imported anari_capture::velcomp IMPORTED)
  if(NOT imported)
    return()
  endif()
  get_target_property(velcomp anari_capture::velcomp LOCATION)
  if(NOT velcomp OR NOT EXISTS "${velcomp}")
    return()
  endif()
  execute_process(COMMAND "${velcomp}" --check-options ${ARGN}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT status STREQUAL "0")
    string(REGEX REPLACE "\n.*" "" first_line "${errors}")
    message(FATAL_ERROR
      "anari_capture_add_test(${name}): VELCOMP_OPTIONS: ${first_line}")
  endif()
endfunction()

function(anari_capture_add_test)
  cmake_parse_arguments(PARSE_ARGV 0 T "" "NAME;BASELINE_DIR"
                        "COMMAND;VELCOMP_OPTIONS;ENVIRONMENT")
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR
      "anari_capture_add_test: unknown arguments: ${T_UNPARSED_ARGUMENTS}")
  endif()
  foreach(required NAME COMMAND BASELINE_DIR)
    if(NOT T_${required})
      message(FATAL_ERROR "anari_capture_add_test: ${required} is missing")
    endif()
  endforeach()
  foreach(entry IN LISTS T_ENVIRONMENT)
    if(NOT entry MATCHES "^[A-Za-z_][A-Za-z0-9_]*=")
      message(FATAL_ERROR "anari_capture_add_test(${T_NAME}): the "
        "ENVIRONMENT entry '${entry}' is not <var>=<value>")
    endif()
  endforeach()

  _anari_capture_check_options("${T_NAME}" ${T_VELCOMP_OPTIONS})

  list(GET T_COMMAND 0 program)
  if(TARGET ${program})
    get_target_property(type ${program} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(REMOVE_AT T_COMMAND 0)
      list(PREPEND T_COMMAND "$<TARGET_FILE:${program}>")
    endif()
  endif()
  get_filename_component(baseline "${T_BASELINE_DIR}" ABSOLUTE
                         BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX REPLACE "[^A-Za-z0-9._-]" "_" dir_name "${T_NAME}")
  set(work "${CMAKE_CURRENT_BINARY_DIR}/anari_capture")

  _anari_capture_bracket_list(command ${T_COMMAND})
  _anari_capture_bracket_list(options ${T_VELCOMP_OPTIONS})
  _anari_capture_bracket_list(environment ${T_ENVIRONMENT})
  _anari_capture_bracket_list(name "${T_NAME}")
  _anari_capture_bracket_list(baseline "${baseline}")
  _anari_capture_bracket_list(run_dir "${work}/${dir_name}")
  _anari_capture_bracket_list(ctest_dir "${CMAKE_BINARY_DIR}")
  set(args "${work}/${dir_name}$<$<BOOL:$<CONFIG>>:-$<CONFIG>>.args.cmake")
  file(GENERATE OUTPUT "${args}" CONTENT
"set(ANARI_CAPTURE_TEST_NAME${name})
set(ANARI_CAPTURE_COMMAND${command})
set(ANARI_CAPTURE_BASELINE_DIR${baseline})
set(ANARI_CAPTURE_RUN_DIR${run_dir})
set(ANARI_CAPTURE_VELCOMP [==[$<TARGET_FILE:anari_capture::velcomp>]==])
set(ANARI_CAPTURE_VELCOMP_OPTIONS${options})
set(ANARI_CAPTURE_ENVIRONMENT${environment})
set(ANARI_CAPTURE_DEVICE_DIR [==[$<TARGET_FILE_DIR:anari_capture::capture>]==])
set(ANARI_CAPTURE_CTEST_DIR${ctest_dir})
")

  add_test(NAME "${T_NAME}"
    COMMAND ${CMAKE_COMMAND} "-DANARI_CAPTURE_TEST_ARGS=${args}"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/AnariCaptureTestDriver.cmake")
  # The driver ends a failed test with this line rather than a CMake error,
  # whose call stack would only stand in the way of the report. The name is
  # matched as it is, so that the expression ctest prints stays on one line.
  string(REGEX REPLACE "([][+.*?()|^$\\])" "\\\\\\1" name_pattern
         "${T_NAME}")
  set_tests_properties("${T_NAME}" PROPERTIES LABELS anari_capture
    FAIL_REGULAR_EXPRESSION "anari_capture: the test '${name_pattern}' failed")
endfunction()
