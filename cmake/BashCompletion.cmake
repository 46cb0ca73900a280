# Bash completion scripts of velcomp and capture-replay, printed at build time
# by each program (--bash-completion) from its own option table, so that
# they cannot drift from the options; installed where bash-completion looks
# for them, share/bash-completion/completions/<program>.

set(ANARI_CAPTURE_COMPLETION_DIR ${PROJECT_BINARY_DIR}/bash-completion)
file(MAKE_DIRECTORY ${ANARI_CAPTURE_COMPLETION_DIR})

foreach(program velcomp capture-replay)
  set(script ${ANARI_CAPTURE_COMPLETION_DIR}/${program})
  add_custom_command(OUTPUT ${script}
    COMMAND $<TARGET_FILE:${program}> --bash-completion > ${script}
    DEPENDS ${program}
    COMMENT "Making the bash completion of ${program}"
    VERBATIM)
  add_custom_target(${program}_bash_completion ALL DEPENDS ${script})
  install(FILES ${script}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endforeach()
