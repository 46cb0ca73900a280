# Man pages velcomp(1) and capture-replay(1), made at build time by help2man
# from each program's --help-all and --version, so that a page never says
# other than the program; installed under share/man/man1. Without help2man
# the pages are left out, with a note.

find_program(ANARI_CAPTURE_HELP2MAN help2man)
if(NOT ANARI_CAPTURE_HELP2MAN)
  message(STATUS "help2man not found: the man pages are not made "
                 "(install help2man to make them)")
  return()
endif()

set(ANARI_CAPTURE_MAN_DIR ${PROJECT_BINARY_DIR}/man/man1)
file(MAKE_DIRECTORY ${ANARI_CAPTURE_MAN_DIR})

# man_page(<target> <one-line description>)
function(man_page target description)
  set(page ${ANARI_CAPTURE_MAN_DIR}/${target}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${ANARI_CAPTURE_HELP2MAN} --no-info --no-discard-stderr
            --help-option=--help-all --version-option=--version
            "--name=${description}" --section=1 --output=${page}
            $<TARGET_FILE:${target}>
    DEPENDS ${target}
    COMMENT "Making the man page ${target}(1)"
    VERBATIM)
  add_custom_target(${target}_man_page ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

man_page(velcomp "compare two ANARI captures structurally")
man_page(capture-replay "build the scene of an ANARI capture again")
