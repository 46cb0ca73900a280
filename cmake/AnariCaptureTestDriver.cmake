# Runs one test of anari_capture_add_test (cmake -P, with
# -DANARI_CAPTURE_TEST_ARGS=<file written by the helper>): runs the
# application with the capture device into a fresh capture directory, then
# compares each capture with the baseline of the same name through velcomp,
# or, with ANARI_CAPTURE_RECORD set to a true value, makes the run's
# captures the baseline.
cmake_minimum_required(VERSION 3.18)

# Prints its arguments joined; one line per call, never wrapped.
function(say)
  set(text "")
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE ${last})
    string(APPEND text "${ARGV${i}}")
  endforeach()
  message(NOTICE "anari_capture: ${text}")
endfunction()

# Says why (its arguments joined) and ends the test as failed.
function(fail)
  set(text "")
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE ${last})
    string(APPEND text "${ARGV${i}}")
  endforeach()
  say("${text}")
  message(FATAL_ERROR "anari_capture: the test '${test_name}' failed")
endfunction()

if(NOT ANARI_CAPTURE_TEST_ARGS OR NOT EXISTS "${ANARI_CAPTURE_TEST_ARGS}")
  message(FATAL_ERROR
    "anari_capture: no test arguments at '${ANARI_CAPTURE_TEST_ARGS}'")
endif()
include("${ANARI_CAPTURE_TEST_ARGS}")
set(test_name "${ANARI_CAPTURE_TEST_NAME}")
set(run_dir "${ANARI_CAPTURE_RUN_DIR}")
set(baseline "${ANARI_CAPTURE_BASELINE_DIR}")
set(record OFF)
if("$ENV{ANARI_CAPTURE_RECORD}")
  set(record ON)
endif()

# Captures (*.capture) directly in a directory, sorted by name.
function(list_captures dir out)
  file(GLOB names LIST_DIRECTORIES false RELATIVE "${dir}" "${dir}/*.capture")
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# Names of the blobs a capture file refers to ("  blob <16 hex digits>").
string(REPEAT "[0-9a-f]" 16 hex16)
function(blobs_named_by capture out)
  file(STRINGS "${capture}" lines REGEX "^  blob ${hex16}$")
  list(TRANSFORM lines REPLACE "^  blob " "")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# A fresh capture directory: whatever an earlier run left there is gone.
file(REMOVE_RECURSE "${run_dir}")
file(MAKE_DIRECTORY "${run_dir}")

foreach(entry IN LISTS ANARI_CAPTURE_ENVIRONMENT)
  string(FIND "${entry}" "=" eq)
  string(SUBSTRING "${entry}" 0 ${eq} var)
  math(EXPR value_start "${eq} + 1")
  string(SUBSTRING "${entry}" ${value_start} -1 value)
  set(ENV{${var}} "${value}")
endforeach()
set(ENV{ANARI_LIBRARY} capture)
set(ENV{ANARI_CAPTURE_DIR} "${run_dir}")
if("$ENV{LD_LIBRARY_PATH}" STREQUAL "")
  set(ENV{LD_LIBRARY_PATH} "${ANARI_CAPTURE_DEVICE_DIR}")
else()
  set(ENV{LD_LIBRARY_PATH}
      "${ANARI_CAPTURE_DEVICE_DIR}:$ENV{LD_LIBRARY_PATH}")
endif()

list(JOIN ANARI_CAPTURE_COMMAND " " command_text)
execute_process(COMMAND ${ANARI_CAPTURE_COMMAND} RESULT_VARIABLE exit_code)
if(NOT exit_code STREQUAL "0")
  fail("the application failed (exit code ${exit_code}): ${command_text}")
endif()
list_captures("${run_dir}" run_captures)
if(NOT run_captures)
  fail("the application wrote no capture into '${run_dir}'; does it load "
       "the ANARI library 'capture' (or 'environment')?")
endif()

# Every blob a capture names must have been written beside it.
set(run_blobs "")
foreach(capture IN LISTS run_captures)
  blobs_named_by("${run_dir}/${capture}" named)
  foreach(blob IN LISTS named)
    if(NOT EXISTS "${run_dir}/blobs/${blob}.bin")
      fail("${capture} names the blob ${blob}, but the run wrote no "
           "'${run_dir}/blobs/${blob}.bin'")
    endif()
  endforeach()
  list(APPEND run_blobs ${named})
endforeach()
list(REMOVE_DUPLICATES run_blobs)
list(SORT run_blobs)

if(record)
  # The old baseline goes only now that the new one is complete.
  file(MAKE_DIRECTORY "${baseline}")
  list_captures("${baseline}" old_captures)
  list(TRANSFORM old_captures PREPEND "${baseline}/")
  file(GLOB old_blobs LIST_DIRECTORIES false "${baseline}/blobs/*.bin")
  if(old_captures OR old_blobs)
    file(REMOVE ${old_captures} ${old_blobs})
  endif()
  file(GLOB left "${baseline}/blobs/*")
  if(IS_DIRECTORY "${baseline}/blobs" AND NOT left)
    file(REMOVE_RECURSE "${baseline}/blobs")
  endif()

  list(LENGTH run_captures capture_count)
  list(LENGTH run_blobs blob_count)
  say("recorded ${capture_count} capture(s) and ${blob_count} blob(s) "
      "into '${baseline}':")
  foreach(capture IN LISTS run_captures)
    file(COPY "${run_dir}/${capture}" DESTINATION "${baseline}")
    message(NOTICE "  ${capture}")
  endforeach()
  foreach(blob IN LISTS run_blobs)
    file(COPY "${run_dir}/blobs/${blob}.bin" DESTINATION "${baseline}/blobs")
    message(NOTICE "  blobs/${blob}.bin")
  endforeach()
  return()
endif()

string(CONCAT hint "if the change is intended, record again with "
       "ANARI_CAPTURE_RECORD=1 ctest -R '^${test_name}$'")
if(NOT IS_DIRECTORY "${baseline}")
  fail("the baseline directory '${baseline}' does not exist; record it with "
       "ANARI_CAPTURE_RECORD=1 ctest -R '^${test_name}$'")
endif()
list_captures("${baseline}" baseline_captures)
if(NOT baseline_captures)
  fail("the baseline directory '${baseline}' holds no capture; record it "
       "with ANARI_CAPTURE_RECORD=1 ctest -R '^${test_name}$'")
endif()

set(failures 0)
set(all_captures ${run_captures} ${baseline_captures})
list(REMOVE_DUPLICATES all_captures)
list(SORT all_captures)
foreach(capture IN LISTS all_captures)
  if(NOT capture IN_LIST baseline_captures)
    say("${capture} was written by this run but is not in the baseline "
        "'${baseline}'")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  if(NOT capture IN_LIST run_captures)
    say("${capture} is in the baseline '${baseline}' but this run did not "
        "write it")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  execute_process(
    COMMAND "${ANARI_CAPTURE_VELCOMP}" ${ANARI_CAPTURE_VELCOMP_OPTIONS}
            "${baseline}/${capture}" "${run_dir}/${capture}"
    RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE errors)
  string(REGEX REPLACE "\n$" "" report "${report}${errors}")
  if(status STREQUAL "0")
    say("${capture} matches the baseline")
  else()
    if(status STREQUAL "1")
      say("${capture} differs from the baseline '${baseline}':")
    else()
      say("velcomp could not compare ${capture} with the baseline "
          "'${baseline}' (${status}):")
    endif()
    if(NOT report STREQUAL "")
      message(NOTICE "${report}")
    endif()
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

if(failures GREATER 0)
  list(LENGTH all_captures total)
  fail("${failures} of ${total} capture(s) do not match; ${hint}")
endif()
