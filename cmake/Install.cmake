# Install rules and the CMake package "anari_capture": the capture device in
# the library directory (where the ANARI front end looks for device
# libraries), velcomp, capture-replay, the comparison library with its
# headers, and the test helper anari_capture_add_test for users' own projects.
#
#   find_package(anari_capture CONFIG REQUIRED)
#   anari_capture_add_test(NAME ... COMMAND ... BASELINE_DIR ...)
#
# Exported targets: anari_capture::capture (device library),
# anari_capture::compare (comparison library), anari_capture::capture_text
# (its float text), anari_capture::velcomp, anari_capture::capture_replay.
# Built on the SDK stand-in, the
# package can also carry the stand-in's front end and headers (see below), so
# that an application can be built and run against the install alone.

include(CMakePackageConfigHelpers)

set(ANARI_CAPTURE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/anari_capture)

set_target_properties(anari_library_capture PROPERTIES EXPORT_NAME capture)
set_target_properties(velcomp_compare PROPERTIES EXPORT_NAME compare)
set_target_properties(capture_text PROPERTIES EXPORT_NAME capture_text)
set_target_properties(velcomp PROPERTIES EXPORT_NAME velcomp)
set_target_properties(capture-replay PROPERTIES EXPORT_NAME capture_replay)

# Installed binaries keep finding the shared libraries they linked from
# outside the build (an installed SDK), and the programs those of the prefix:
# capture-replay loads the ANARI front end (libanari.so.0) at run time, the
# user's SDK or, on the stand-in, its front end installed beside it.
set_target_properties(anari_library_capture PROPERTIES
  INSTALL_RPATH_USE_LINK_PATH ON)
set_target_properties(velcomp capture-replay PROPERTIES
  INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}"
  INSTALL_RPATH_USE_LINK_PATH ON)

install(TARGETS anari_library_capture velcomp_compare capture_text velcomp
                capture-replay
  EXPORT anari_captureTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/compare/include/velcomp
                  ${PROJECT_SOURCE_DIR}/common/include/capture_text
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# A user's application runs on the user's own ANARI SDK, so an install on the
# stand-in leaves out the stand-in's front end and C API headers, which
# would shadow that SDK in a shared prefix. ANARI_CAPTURE_INSTALL_FRONTEND
# puts them in (beside the device, where the front end looks for device
# libraries); `cmake --install <build> --component anari_standin_frontend`
# adds them to an install afterwards. Their targets are not exported: the
# package configuration declares the front end as anari_capture::anari, so
# that it never clashes with a real SDK's anari:: targets.
if(ANARI_CAPTURE_USING_STANDIN)
  option(ANARI_CAPTURE_INSTALL_FRONTEND
         "Install the stand-in's front end (libanari) and ANARI headers" OFF)
  set(_frontend_scope COMPONENT anari_standin_frontend)
  if(NOT ANARI_CAPTURE_INSTALL_FRONTEND)
    list(APPEND _frontend_scope EXCLUDE_FROM_ALL)
  endif()
  install(TARGETS anari LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          ${_frontend_scope})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/sdk-standin/include/anari
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} ${_frontend_scope}
    PATTERN backend EXCLUDE) # device-side headers, without their libraries
  get_target_property(_frontend_soversion anari SOVERSION)
  set(ANARI_CAPTURE_FRONTEND_FILE
      ${CMAKE_SHARED_LIBRARY_PREFIX}anari${CMAKE_SHARED_LIBRARY_SUFFIX}.${_frontend_soversion})
else()
  set(ANARI_CAPTURE_SDK_DIR "${anari_DIR}")
endif()

install(EXPORT anari_captureTargets
  NAMESPACE anari_capture::
  DESTINATION ${ANARI_CAPTURE_CMAKE_DIR})

configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/anari_captureConfig.cmake.in
  ${PROJECT_BINARY_DIR}/anari_captureConfig.cmake
  INSTALL_DESTINATION ${ANARI_CAPTURE_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR)
# 0.x: a new minor version may change the capture format or the helper.
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/anari_captureConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)

install(FILES
  ${PROJECT_BINARY_DIR}/anari_captureConfig.cmake
  ${PROJECT_BINARY_DIR}/anari_captureConfigVersion.cmake
  ${CMAKE_CURRENT_LIST_DIR}/AnariCaptureTest.cmake
  ${CMAKE_CURRENT_LIST_DIR}/AnariCaptureTestDriver.cmake
  DESTINATION ${ANARI_CAPTURE_CMAKE_DIR})
