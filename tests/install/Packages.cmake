# The Debian package and the .tar.gz of the install (cmake -P): both are made
# with cpack from the build, hold the device library, the two programs, the
# comparison library's headers, the CMake package and the man pages, and the
# Debian package unpacked into a scratch root gives a velcomp that runs.
#
# -D arguments: BUILD_DIR, WORK_DIR, CONFIG. Exits with code 77 (skipped)
# where cpack or dpkg-deb is missing.
cmake_minimum_required(VERSION 3.19)

foreach(var BUILD_DIR WORK_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
find_program(DPKG_DEB dpkg-deb)
get_filename_component(cmake_dir ${CMAKE_COMMAND} DIRECTORY)
find_program(CPACK cpack HINTS ${cmake_dir})
if(NOT DPKG_DEB OR NOT CPACK)
  message(NOTICE "skipped: dpkg-deb or cpack is missing")
  cmake_language(EXIT 77)
endif()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

set(config_args "")
if(CONFIG)
  set(config_args -C ${CONFIG})
endif()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE out WORKING_DIRECTORY ${WORK_DIR})
  if(NOT rc STREQUAL "0")
    message(NOTICE "${out}")
    message(FATAL_ERROR "${what} failed (${rc})")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# The files every package must hold, as paths below its prefix.
set(wanted
  bin/velcomp
  bin/capture-replay
  lib/libanari_library_capture.so
  lib/libvelcomp_compare.a
  include/velcomp/Compare.h
  include/velcomp/DiffResult.h
  lib/cmake/anari_capture/anari_captureConfig.cmake
  lib/cmake/anari_capture/anari_captureTargets.cmake
  lib/cmake/anari_capture/AnariCaptureTest.cmake
  share/bash-completion/completions/velcomp
  share/bash-completion/completions/capture-replay)
if(EXISTS ${BUILD_DIR}/man/man1/velcomp.1)
  list(APPEND wanted share/man/man1/velcomp.1 share/man/man1/capture-replay.1)
endif()

function(expect_files listing prefix what)
  foreach(file IN LISTS wanted)
    string(FIND "${listing}" "${prefix}${file}\n" at)
    if(at EQUAL -1)
      message(NOTICE "${listing}")
      message(FATAL_ERROR "${what} lacks ${prefix}${file}")
    endif()
  endforeach()
endfunction()

run("cpack -G DEB" ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake
    -B ${WORK_DIR} ${config_args})
file(GLOB deb ${WORK_DIR}/*.deb)
list(LENGTH deb debs)
if(NOT debs EQUAL 1)
  message(FATAL_ERROR "cpack -G DEB made ${debs} packages: ${deb}")
endif()
run("dpkg-deb -f" ${DPKG_DEB} -f ${deb} Package Version Depends)
foreach(field "Package: anari-capture" "Version: " "Depends: .*libstdc\\+\\+")
  if(NOT run_output MATCHES "${field}")
    message(FATAL_ERROR "the package's control lacks '${field}':\n${run_output}")
  endif()
endforeach()
# dpkg-deb lists the contents in tar's manner: the path is the last column.
run("dpkg-deb -c" ${DPKG_DEB} -c ${deb})
string(REGEX REPLACE "[^\n]* \\./" "./" listing "${run_output}")
expect_files("${listing}" "./usr/" "the Debian package")

set(root ${WORK_DIR}/root)
run("dpkg-deb -x" ${DPKG_DEB} -x ${deb} ${root})
run("the unpacked velcomp" ${root}/usr/bin/velcomp --version)
if(NOT run_output MATCHES "^velcomp [0-9]+\\.[0-9]+\\.[0-9]+\n$")
  message(FATAL_ERROR "the unpacked velcomp said: ${run_output}")
endif()
file(WRITE ${WORK_DIR}/a.capture "anari-capture 2\n\nframe@0 {\n}\n")
run("the unpacked velcomp on a capture" ${root}/usr/bin/velcomp
    ${WORK_DIR}/a.capture ${WORK_DIR}/a.capture)

run("cpack -G TGZ" ${CPACK} -G TGZ --config ${BUILD_DIR}/CPackConfig.cmake
    -B ${WORK_DIR} ${config_args})
file(GLOB tgz ${WORK_DIR}/*.tar.gz)
run("tar -tzf" ${CMAKE_COMMAND} -E tar tzf ${tgz})
get_filename_component(top ${tgz} NAME)
string(REGEX REPLACE "\\.tar\\.gz$" "" top "${top}")
expect_files("${run_output}" "${top}/" "the .tar.gz")
