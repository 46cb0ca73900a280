# Packages of the installed tree: `cpack -G DEB` (a Debian package) and
# `cpack -G TGZ` (a .tar.gz), run in the build directory. The Debian
# package's runtime dependencies are found by dpkg-shlibdeps from the built
# programs and the device library (libpng, pugixml, the C++ runtime, ...);
# the ANARI front end they load is the user's SDK, not a Debian package, so
# it is left out of that search.

set(CPACK_PACKAGE_NAME anari-capture)
set(CPACK_PACKAGE_VENDOR "anari-capture developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "record and compare what an ANARI application renders")
set(CPACK_PACKAGE_DESCRIPTION
    "A regression-testing tool for applications that render through ANARI: "
    "the capture device (an ANARI device library that writes a text capture "
    "of the scene at every render), velcomp (compares two captures "
    "structurally, with float tolerances) and capture-replay (builds a "
    "capture's scene again on any ANARI device, or emits it as a C program).")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_FILE_NAME
    "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_GENERATOR TGZ)
set(CPACK_STRIP_FILES OFF)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "anari-capture developers")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The front end lives in the user's SDK (or is the stand-in's, which the
# package leaves out unless asked to carry it).
if(TARGET anari)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
      ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
elseif(anari_DIR)
  get_filename_component(_anari_libdir "${anari_DIR}/../.." ABSOLUTE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${_anari_libdir})
endif()

# What goes in is the default install: the stand-in's front end only when
# ANARI_CAPTURE_INSTALL_FRONTEND puts it in.
include(CPack)
