# Lints the manual page: renders it as man does and fails on any warning
# (groff's exit status stays 0 on warnings, so its error output decides), and
# checks that the title line names the version the program reports.
#
#   cmake -DGROFF=/usr/bin/groff -DPAGE=build/doc/dalvecor.1 -DVERSION=2.0.0 -P lint_manual_page.cmake
if(NOT GROFF)
  message(FATAL_ERROR "groff is needed to lint the manual page (Debian: groff-base)")
endif()

execute_process(
  COMMAND ${GROFF} -ww -man -z ${PAGE}
  RESULT_VARIABLE status
  ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff -ww -man -z ${PAGE} (status ${status}):\n${warnings}")
endif()

file(STRINGS ${PAGE} title REGEX "^\\.TH ")
if(NOT title MATCHES "\"dalvecor ${VERSION}\"")
  message(FATAL_ERROR "the title line should name \"dalvecor ${VERSION}\": ${title}")
endif()
