# Runs one test of anari_capture_add_test (cmake -P, with
# -DANARI_CAPTURE_TEST_ARGS=<file written by the helper>): runs the
# application with the capture device into a fresh capture directory, then
# compares each capture with the baseline of the same name through velcomp,
# or, with ANARI_CAPTURE_RECORD set to a true value, makes the run's
# captures the baseline.
#
# A failed test says so in one line, "anari_capture: the test '<name>'
# failed: <why>", which the test's FAIL_REGULAR_EXPRESSION looks for: the
# script itself ends normally, so that CMake adds no error block with a call
# stack of its own. A failed comparison then names, one line each, velcomp's
# HTML report, the run's captures and the command that records them as the
# baseline.
cmake_minimum_required(VERSION 3.19)

# Prints its arguments joined; one line per call, never wrapped.
function(say)
  set(text "")
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE ${last})
    string(APPEND text "${ARGV${i}}")
  endforeach()
  message(NOTICE "anari_capture: ${text}")
endfunction()

# Says that the test failed and why (its arguments joined), on one line;
# the caller then ends the script with return().
function(fail)
  set(text "")
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE ${last})
    string(APPEND text "${ARGV${i}}")
  endforeach()
  say("the test '${test_name}' failed: ${text}")
endfunction()

# What RESULT_VARIABLE of execute_process says about a program that did
# not exit 0: its exit code, the signal that ended it, or why it could not
# be started.
function(describe_exit result out)
  set(signals
    "Segmentation fault=SIGSEGV" "Bus error=SIGBUS"
    "Floating-point exception=SIGFPE" "Illegal instruction=SIGILL"
    "User interrupt=SIGINT" "Subprocess aborted=SIGABRT"
    "Subprocess killed=SIGKILL" "Subprocess terminated=SIGTERM")
  if(result MATCHES "^[0-9]+$")
    set(text "failed (exit code ${result})")
  elseif(result MATCHES "^SIG[A-Z0-9]+$")
    set(text "exited with ${result}")
  elseif(result MATCHES "^Signal ([0-9]+)$")
    set(text "exited with signal ${CMAKE_MATCH_1}")
  else()
    set(text "could not be started: ${result}")
    foreach(entry IN LISTS signals)
      string(FIND "${entry}" "=" eq)
      string(SUBSTRING "${entry}" 0 ${eq} description)
      if(result STREQUAL description)
        math(EXPR name_start "${eq} + 1")
        string(SUBSTRING "${entry}" ${name_start} -1 name)
        set(text "exited with ${name}")
      endif()
    endforeach()
  endif()
  set(${out} "${text}" PARENT_SCOPE)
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
  describe_exit("${exit_code}" how)
  fail("the application ${how}: ${command_text}")
  return()
endif()
list_captures("${run_dir}" run_captures)
if(NOT run_captures)
  fail("the application wrote no capture into '${run_dir}'; does it load "
       "the ANARI library 'capture' (or 'environment')?")
  return()
endif()

# Every blob a capture names must have been written beside it.
set(run_blobs "")
foreach(capture IN LISTS run_captures)
  blobs_named_by("${run_dir}/${capture}" named)
  foreach(blob IN LISTS named)
    if(NOT EXISTS "${run_dir}/blobs/${blob}.bin")
      fail("${capture} names the blob ${blob}, but the run wrote no "
           "'${run_dir}/blobs/${blob}.bin'")
      return()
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
  say("the test '${test_name}' recorded its baseline and compared nothing")
  return()
endif()

set(record_command
    "ANARI_CAPTURE_RECORD=1 ctest --test-dir ${ANARI_CAPTURE_CTEST_DIR} -R '^${test_name}$'")
if(NOT IS_DIRECTORY "${baseline}")
  fail("the baseline directory '${baseline}' does not exist; record it with "
       "${record_command}")
  return()
endif()
list_captures("${baseline}" baseline_captures)
if(NOT baseline_captures)
  fail("the baseline directory '${baseline}' holds no capture; record it "
       "with ${record_command}")
  return()
endif()

# velcomp compares the two directories, describes each pair in JSON and
# writes the HTML report beside the run's captures. A baseline is kept for
# long and goes through version control, so its blobs are checked against
# their names: a blob that was damaged, or a blobs directory left out of a
# commit, fails the test.
set(html_report "${run_dir}/velcomp-report.html")
execute_process(
  COMMAND "${ANARI_CAPTURE_VELCOMP}" ${ANARI_CAPTURE_VELCOMP_OPTIONS}
          --verify-blobs --format json --html "${html_report}"
          --record-command "${record_command}" "${baseline}" "${run_dir}"
  RESULT_VARIABLE status OUTPUT_VARIABLE json ERROR_VARIABLE errors)
string(REGEX REPLACE "\n$" "" errors "${errors}")
if(NOT errors STREQUAL "")
  message(NOTICE "${errors}")
endif()
if(NOT status MATCHES "^[012]$")
  describe_exit("${status}" how)
  fail("velcomp ${how}: ${ANARI_CAPTURE_VELCOMP}")
  return()
endif()
string(JSON count ERROR_VARIABLE json_error LENGTH "${json}" captures)
if(json_error)
  string(JSON error ERROR_VARIABLE no_error GET "${json}" error)
  if(no_error)
    set(error "${errors}")
  endif()
  fail("velcomp could not compare '${run_dir}' with the baseline "
       "'${baseline}': ${error}")
  return()
endif()

set(failures 0)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON capture GET "${json}" captures ${i} name)
  string(JSON pair_status GET "${json}" captures ${i} status)
  string(JSON in_baseline TYPE "${json}" captures ${i} expectedPath)
  string(JSON in_run TYPE "${json}" captures ${i} actualPath)
  if(pair_status STREQUAL "0")
    say("${capture} matches the baseline")
    continue()
  endif()
  math(EXPR failures "${failures} + 1")
  if(in_baseline STREQUAL "NULL")
    say("${capture} was written by this run but is not in the baseline "
        "'${baseline}'")
  elseif(in_run STREQUAL "NULL")
    say("${capture} is in the baseline '${baseline}' but this run did not "
        "write it")
  elseif(pair_status STREQUAL "1")
    string(JSON report GET "${json}" captures ${i} report)
    string(JSON deviations GET "${json}" captures ${i} deviationReport)
    say("${capture} differs from the baseline '${baseline}':")
    string(REGEX REPLACE "\n$" "" report "${report}${deviations}")
    message(NOTICE "${report}")
  else()
    string(JSON error GET "${json}" captures ${i} error)
    say("velcomp could not compare ${capture} with the baseline "
        "'${baseline}' (${pair_status}):")
    message(NOTICE "error: ${error}")
  endif()
endforeach()

if(failures GREATER 0)
  fail("${failures} of ${count} capture(s) do not match")
  say("HTML report: ${html_report}")
  say("captures of this run: ${run_dir}")
  say("to record them as the baseline: ${record_command}")
  return()
endif()
