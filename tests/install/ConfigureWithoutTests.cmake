# A fresh configure as a user without GoogleTest does it (cmake -P): it
# succeeds, says in one line that the tests are not built, and generates no
# test or benchmark target.
#
# -D arguments: SOURCE_DIR, WORK_DIR, GENERATOR, SDK (the ANARI_CAPTURE_SDK
# value), PREFIX_PATH (where an installed SDK is found).
cmake_minimum_required(VERSION 3.18)

file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -G ${GENERATOR}
          -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DANARI_CAPTURE_SDK=${SDK}
          "-DCMAKE_PREFIX_PATH=${PREFIX_PATH}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "configuring without GoogleTest failed:\n${out}")
endif()
string(FIND "${out}" "GoogleTest not found: the tests are not built" at)
if(at EQUAL -1)
  message(FATAL_ERROR "no notice about the tests:\n${out}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR} --target help
  RESULT_VARIABLE rc OUTPUT_VARIABLE targets ERROR_VARIABLE targets)
foreach(target capture_core_tests standin_helium_tests velcomp_compare_bench)
  string(FIND "${targets}" "${target}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the target ${target} is generated without GoogleTest")
  endif()
endforeach()
string(FIND "${targets}" "anari_library_capture" at)
if(at EQUAL -1)
  message(FATAL_ERROR "no device target in:\n${targets}")
endif()
