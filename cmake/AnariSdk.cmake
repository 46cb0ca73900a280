# Chooses the ANARI SDK the device builds on: an installed SDK found by
# find_package(anari), or the stand-in carried in sdk-standin/.
set(ANARI_CAPTURE_SDK "AUTO" CACHE STRING
    "ANARI SDK to build on: AUTO, INSTALLED or STANDIN")
set_property(CACHE ANARI_CAPTURE_SDK PROPERTY STRINGS AUTO INSTALLED STANDIN)

if(ANARI_CAPTURE_SDK STREQUAL "AUTO")
  find_package(anari CONFIG QUIET)
  if(anari_FOUND)
    set(ANARI_CAPTURE_USING_STANDIN OFF)
  else()
    set(ANARI_CAPTURE_USING_STANDIN ON)
  endif()
elseif(ANARI_CAPTURE_SDK STREQUAL "INSTALLED")
  find_package(anari CONFIG QUIET)
  if(NOT anari_FOUND)
    message(FATAL_ERROR
      "ANARI_CAPTURE_SDK is INSTALLED but no ANARI SDK was found; set "
      "CMAKE_PREFIX_PATH or anari_DIR to its install prefix, or choose "
      "ANARI_CAPTURE_SDK=STANDIN")
  endif()
  set(ANARI_CAPTURE_USING_STANDIN OFF)
elseif(ANARI_CAPTURE_SDK STREQUAL "STANDIN")
  set(ANARI_CAPTURE_USING_STANDIN ON)
else()
  message(FATAL_ERROR
    "ANARI_CAPTURE_SDK must be AUTO, INSTALLED or STANDIN, not "
    "'${ANARI_CAPTURE_SDK}'")
endif()

if(ANARI_CAPTURE_USING_STANDIN)
  message(STATUS "ANARI SDK: the stand-in in sdk-standin/")
  add_subdirectory(${PROJECT_SOURCE_DIR}/sdk-standin
                   ${PROJECT_BINARY_DIR}/sdk-standin)
else()
  message(STATUS "ANARI SDK: installed ${anari_VERSION} (${anari_DIR})")
endif()

# Directory that holds the front-end library, for test environments.
if(ANARI_CAPTURE_USING_STANDIN)
  set(ANARI_CAPTURE_FRONTEND_DIR ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
else()
  get_target_property(_anari_frontend anari::anari LOCATION)
  get_filename_component(ANARI_CAPTURE_FRONTEND_DIR "${_anari_frontend}"
                         DIRECTORY)
endif()
