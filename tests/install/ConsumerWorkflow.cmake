# A user's workflow from install to a failing test (cmake -P): installs this
# build into a temporary prefix, builds the project in consumer/ against it
# with find_package, and runs its capture tests through a missing baseline,
# recording, passing, a changed scene, bad runs and re-recording.
#
# -D arguments: BUILD_DIR, CONFIG, WORK_DIR, CONSUMER_SOURCE_DIR, GENERATOR,
# CXX_COMPILER, GTEST_DIR, STANDIN (the build uses the SDK stand-in),
# SANITIZE (the build is sanitized, so the consumer must be too).
cmake_minimum_required(VERSION 3.21)

foreach(var BUILD_DIR WORK_DIR CONSUMER_SOURCE_DIR GENERATOR)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(prefix ${WORK_DIR}/prefix)
set(consumer ${WORK_DIR}/consumer)
set(baselines ${WORK_DIR}/baselines)
set(config_args "")
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()

# What the steps switch on must not leak in from the caller.
foreach(var ANARI_CAPTURE_RECORD ANARI_CAPTURE_DIR ANARI_LIBRARY
            CONSUMER_MOVE_VERTEX CONSUMER_RENDERS CONSUMER_EXIT_CODE)
  unset(ENV{${var}})
endforeach()

function(fail_with_output what output)
  message(NOTICE "${output}")
  message(FATAL_ERROR "${what}")
endfunction()

# Runs a command that must succeed.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  if(NOT rc STREQUAL "0")
    fail_with_output("${what} failed (${rc})" "${out}")
  endif()
endfunction()

# step(<name> PASS|FAIL [TESTS <regex>] [ENV <var>=<value>...]
#      [EXPECT <text>...] [REJECT <text>...])
# Runs the consumer's tests (those matching TESTS) with ENV set. ctest must
# pass or fail as said, and its output must hold every EXPECT text and no
# REJECT text.
function(step name outcome)
  cmake_parse_arguments(PARSE_ARGV 2 S "" "TESTS" "ENV;EXPECT;REJECT")
  set(select "")
  if(S_TESTS)
    set(select -R "${S_TESTS}")
  endif()
  set(ctest_config "")
  if(CONFIG)
    set(ctest_config -C ${CONFIG})
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${S_ENV}
            ${CMAKE_CTEST_COMMAND} ${ctest_config} -V ${select}
    WORKING_DIRECTORY ${consumer}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(outcome STREQUAL "PASS" AND NOT rc STREQUAL "0")
    fail_with_output("step ${name}: the tests failed, expected a pass" "${out}")
  elseif(outcome STREQUAL "FAIL" AND rc STREQUAL "0")
    fail_with_output("step ${name}: the tests passed, expected a failure"
                     "${out}")
  endif()
  foreach(text IN LISTS S_EXPECT)
    string(FIND "${out}" "${text}" at)
    if(at EQUAL -1)
      fail_with_output("step ${name}: no '${text}' in the output" "${out}")
    endif()
  endforeach()
  foreach(text IN LISTS S_REJECT)
    string(FIND "${out}" "${text}" at)
    if(NOT at EQUAL -1)
      fail_with_output("step ${name}: unexpected '${text}' in the output"
                       "${out}")
    endif()
  endforeach()
  message(STATUS "step ${name}: ok")
endfunction()

# A baseline directory must hold its captures and exactly the blobs they
# name.
function(check_baseline dir want_captures)
  file(GLOB captures RELATIVE ${dir} ${dir}/*.capture)
  list(SORT captures)
  if(NOT captures STREQUAL want_captures)
    message(FATAL_ERROR
      "${dir} holds the captures '${captures}', not '${want_captures}'")
  endif()
  set(named "")
  foreach(capture IN LISTS captures)
    file(STRINGS ${dir}/${capture} lines REGEX "^  blob ")
    list(TRANSFORM lines REPLACE "^  blob (.*)$" "blobs/\\1.bin")
    list(APPEND named ${lines})
  endforeach()
  list(REMOVE_DUPLICATES named)
  list(SORT named)
  file(GLOB_RECURSE blobs RELATIVE ${dir} ${dir}/blobs/*)
  list(SORT blobs)
  if(NOT named OR NOT blobs STREQUAL named)
    message(FATAL_ERROR "${dir} holds the blobs '${blobs}', its captures "
                        "name '${named}'")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
run("installing into ${prefix}"
    ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${config_args})

# The comparison library publishes what a user calls, and nothing of its
# model.
file(GLOB published RELATIVE ${prefix}/include/velcomp
     ${prefix}/include/velcomp/*)
list(SORT published)
if(NOT published STREQUAL "Capture.h;Compare.h;DiffResult.h")
  message(FATAL_ERROR "the installed comparison headers are '${published}'")
endif()

# On the stand-in, a plain install holds no front end or C API header that
# could shadow the user's SDK; the consumer below asks for them.
if(STANDIN)
  file(GLOB_RECURSE shadowing RELATIVE ${prefix}
       ${prefix}/*libanari.so* ${prefix}/include/anari/anari.h)
  if(shadowing)
    message(FATAL_ERROR "a plain install on the stand-in holds '${shadowing}'")
  endif()
  run("installing the stand-in's front end into ${prefix}"
      ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
      --component anari_standin_frontend ${config_args})
  file(GLOB frontend ${prefix}/lib*/libanari.so.0)
  if(NOT frontend)
    message(FATAL_ERROR "the front end's component installed no libanari.so.0")
  endif()
endif()

set(sanitize_args "")
if(SANITIZE)
  set(flags "-fsanitize=address,undefined -fno-sanitize-recover=all")
  set(sanitize_args "-DCMAKE_CXX_FLAGS=${flags} -fno-omit-frame-pointer"
                    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined")
endif()
run("configuring the consumer project"
    ${CMAKE_COMMAND} -S ${CONSUMER_SOURCE_DIR} -B ${consumer} -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=${CONFIG}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DGTest_DIR=${GTEST_DIR}
    -DCONSUMER_BASELINES=${baselines} ${sanitize_args})
run("building the consumer project"
    ${CMAKE_COMMAND} --build ${consumer} ${config_args})

# The stand-in's front end finds the installed device beside itself, with
# no library path set.
if(STANDIN)
  set(app ${consumer}/scene_app)
  if(NOT EXISTS ${app})
    set(app ${consumer}/${CONFIG}/scene_app)
  endif()
  run("the installed front end loading the installed device"
      ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ANARI_LIBRARY=capture
      ANARI_CAPTURE_DIR=${WORK_DIR}/direct ${app})
  if(NOT EXISTS ${WORK_DIR}/direct/frame0000_render0000.capture)
    message(FATAL_ERROR "scene_app wrote no capture through the front end")
  endif()
endif()

set(scene_dir ${baselines}/scene)
set(one frame0000_render0000.capture)
set(two frame0000_render0000.capture frame0000_render0001.capture)

step(missing_baseline FAIL TESTS "^scene$"
  EXPECT "the baseline directory '${scene_dir}' does not exist; record it")

step(record PASS TESTS "^scene" ENV ANARI_CAPTURE_RECORD=1
  EXPECT "recorded 1 capture(s) and 2 blob(s) into '${scene_dir}'"
         "the test 'scene' recorded its baseline and compared nothing"
         "recorded 2 capture(s) and 2 blob(s) into '${baselines}/tolerant'")
check_baseline(${scene_dir} "${one}")
check_baseline(${baselines}/tolerant "${two}")

# A capture left in the run's directory by an earlier run is not compared.
file(WRITE ${consumer}/anari_capture/scene/frame0099_render0000.capture "")
step(unchanged PASS TESTS "^scene$"
  EXPECT "frame0000_render0000.capture matches the baseline"
  REJECT "frame0099")

# The change fails the exact test, within the tolerance it passes, and the
# C++ test reads the same difference through the library.
step(changed_scene FAIL ENV CONSUMER_MOVE_VERTEX=0.001
  EXPECT "frame0000_render0000.capture differs from the baseline '${scene_dir}':"
         "world.surface[0].geometry.vertex.position[5]: expected (1.25, 0, 0), got (1.251, 0, 0)"
         "1 difference"
         "anari_capture: the test 'scene' failed: 1 of 1 capture(s) do not match\n"
         "anari_capture: HTML report: ${consumer}/anari_capture/scene/velcomp-report.html\n"
         "anari_capture: captures of this run: ${consumer}/anari_capture/scene\n"
         "anari_capture: to record them as the baseline: ANARI_CAPTURE_RECORD=1 ctest --test-dir ${consumer} -R '^scene$'\n"
         "1 tests failed out of 3"
         "- scene (Failed)"
         "Error regular expression found in output. Regex=[anari_capture: the test 'scene' failed]"
  REJECT "- scene_tolerant (Failed)" "- compare_api (Failed)"
         "CMake Error" "Call Stack")
file(READ ${consumer}/anari_capture/scene/velcomp-report.html page)
foreach(text "<!DOCTYPE html>"
    "world.surface[0].geometry.vertex.position[5]"
    "ANARI_CAPTURE_RECORD=1 ctest --test-dir ${consumer} -R &#39;^scene$&#39;")
  string(FIND "${page}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the HTML report of the failed test has no '${text}'")
  endif()
endforeach()

step(extra_capture FAIL TESTS "^scene$" ENV CONSUMER_RENDERS=2
  EXPECT "frame0000_render0001.capture was written by this run but is not in the baseline '${scene_dir}'")
step(no_capture FAIL TESTS "^scene$" ENV CONSUMER_RENDERS=0
  EXPECT "the application wrote no capture into '${consumer}/anari_capture/scene'")

# A failed run records nothing.
file(SHA256 ${scene_dir}/${one} before)
step(failing_app FAIL TESTS "^scene$"
  ENV ANARI_CAPTURE_RECORD=1 CONSUMER_EXIT_CODE=3
  EXPECT "the application failed (exit code 3)"
  REJECT "recorded")
step(terminated_app FAIL TESTS "^scene$" ENV CONSUMER_TERMINATE=1
  EXPECT "the application exited with SIGTERM"
  REJECT "exit code" "CMake Error")
file(SHA256 ${scene_dir}/${one} after)
if(NOT before STREQUAL after)
  message(FATAL_ERROR "a failed recording changed the baseline")
endif()
check_baseline(${scene_dir} "${one}")

# The run's blobs equal the baseline's by name; a baseline blob with one
# byte changed, or a baseline without its blobs directory (left out of a
# commit), still fails the test.
file(GLOB baseline_blobs ${scene_dir}/blobs/*.bin)
list(GET baseline_blobs 0 damaged)
file(COPY ${damaged} DESTINATION ${WORK_DIR}/kept_blob)
file(READ ${damaged} first LIMIT 1 HEX)
if(first STREQUAL "78")
  set(other "y")
else()
  set(other "x")
endif()
run("changing a byte of ${damaged}" sh -c
    "printf ${other} | dd of='${damaged}' bs=1 count=1 conv=notrunc 2>/dev/null")
step(damaged_baseline_blob FAIL TESTS "^scene$"
  EXPECT "velcomp could not compare frame0000_render0000.capture with the baseline"
         "of the expected capture does not hold what its name says"
         "anari_capture: the test 'scene' failed")
# Copied whatever the timestamps say: file(COPY) would skip a damaged file
# whose time equals the kept one's.
get_filename_component(damaged_name ${damaged} NAME)
file(COPY_FILE ${WORK_DIR}/kept_blob/${damaged_name} ${damaged})
file(RENAME ${scene_dir}/blobs ${WORK_DIR}/kept_blobs)
step(baseline_without_blobs FAIL TESTS "^scene$"
  EXPECT "of the expected capture is missing"
         "anari_capture: the test 'scene' failed")
file(RENAME ${WORK_DIR}/kept_blobs ${scene_dir}/blobs)
step(restored_blobs PASS TESTS "^scene$"
  EXPECT "frame0000_render0000.capture matches the baseline")

# Re-recording replaces captures and blobs (a stale blob included) and
# leaves other files alone.
file(WRITE ${scene_dir}/blobs/0123456789abcdef.bin "stale")
file(WRITE ${scene_dir}/README.txt "baselines of the scene test")
step(rerecord PASS TESTS "^scene$"
  ENV ANARI_CAPTURE_RECORD=1 CONSUMER_MOVE_VERTEX=0.001 CONSUMER_RENDERS=2
  EXPECT "recorded 2 capture(s) and 2 blob(s) into '${scene_dir}'")
check_baseline(${scene_dir} "${two}")
if(NOT EXISTS ${scene_dir}/README.txt)
  message(FATAL_ERROR "recording removed a file that is not a capture")
endif()

step(missing_from_run FAIL TESTS "^scene$" ENV CONSUMER_MOVE_VERTEX=0.001
  EXPECT "frame0000_render0000.capture matches the baseline"
         "frame0000_render0001.capture is in the baseline '${scene_dir}' but this run did not write it")

# A misspelled or bad velcomp option is an error when the project is
# configured, naming the option.
function(expect_configure_error options message)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${CONSUMER_SOURCE_DIR} -B ${WORK_DIR}/typo
    -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DGTest_DIR=${GTEST_DIR}
    "-DCONSUMER_EXTRA_VELCOMP_OPTIONS=${options}" ${sanitize_args}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(CONCAT want "anari_capture_add_test(scene_tolerant): "
                "VELCOMP_OPTIONS: ${message}")
  # CMake wraps the lines of its error messages.
  string(REGEX REPLACE "[ \n]+" " " flat "${out}")
  string(FIND "${flat}" "${want}" at)
  if(rc STREQUAL "0" OR at EQUAL -1)
    fail_with_output("configuring with '${options}' gave ${rc}, not the "
                     "error '${want}'" "${out}")
  endif()
  message(STATUS "step bad option '${options}': ok")
endfunction()
expect_configure_error("--abs-tole;1" "velcomp: unknown option '--abs-tole'")
expect_configure_error("--ulps;-5" "velcomp: invalid value '-5' for --ulps")
expect_configure_error("--abs-tol;1;--check-options"
  "--check-options is not for a comparison")
