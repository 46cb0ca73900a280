# The capture test driver on applications that do not exit normally (cmake
# -P): one that cannot be started and one ended by a signal must be named
# as such, never as an exit code.
#
# -D arguments: DRIVER (the driver script), WORK_DIR.
cmake_minimum_required(VERSION 3.19)

foreach(var DRIVER WORK_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# Runs the driver with the given command and checks what it says.
function(expect_driver name command want)
  set(args ${WORK_DIR}/${name}.args.cmake)
  set(text "set(ANARI_CAPTURE_TEST_NAME [==[${name}]==])\n")
  string(APPEND text "set(ANARI_CAPTURE_COMMAND")
  foreach(word IN LISTS command)
    string(APPEND text " [==[${word}]==]")
  endforeach()
  string(APPEND text ")\n"
    "set(ANARI_CAPTURE_BASELINE_DIR [==[${WORK_DIR}/baseline]==])\n"
    "set(ANARI_CAPTURE_RUN_DIR [==[${WORK_DIR}/${name}]==])\n"
    "set(ANARI_CAPTURE_VELCOMP [==[${WORK_DIR}/no-velcomp]==])\n"
    "set(ANARI_CAPTURE_VELCOMP_OPTIONS)\n"
    "set(ANARI_CAPTURE_ENVIRONMENT)\n"
    "set(ANARI_CAPTURE_DEVICE_DIR [==[${WORK_DIR}]==])\n")
  file(WRITE ${args} "${text}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DANARI_CAPTURE_TEST_ARGS=${args} -P ${DRIVER}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  foreach(text "${want}" "anari_capture: the test '${name}' failed")
    string(FIND "${out}" "${text}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${name}: no '${text}' in:\n${out}")
    endif()
  endforeach()
  foreach(text "exit code" "CMake Error")
    string(FIND "${out}" "${text}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${name}: '${text}' in:\n${out}")
    endif()
  endforeach()
  message(STATUS "${name}: ok")
endfunction()

expect_driver(missing_program "${WORK_DIR}/no_such_program"
  "the application could not be started: No such file or directory")
expect_driver(killed "sh;-c;kill -KILL $$" "the application exited with SIGKILL")
expect_driver(aborted "sh;-c;kill -ABRT $$" "the application exited with SIGABRT")
expect_driver(hangup "sh;-c;kill -HUP $$" "the application exited with SIGHUP")
