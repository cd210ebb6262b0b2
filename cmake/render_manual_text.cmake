# Renders the manual page as plain text for the Windows package, where there
# is no man: no overstrikes, no escape sequences, CR LF line ends, so that
# Notepad shows it as it is.
#
#   cmake -DGROFF=/usr/bin/groff -DPAGE=doc/dalvecor.1 -DOUTPUT=dalvecor.txt -P render_manual_text.cmake
if(NOT GROFF)
  message(FATAL_ERROR "groff is needed to render the manual page (Debian: groff-base)")
endif()
execute_process(
  COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-o -P-u ${PAGE}
  OUTPUT_VARIABLE text
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR text STREQUAL "")
  message(FATAL_ERROR "groff -man -Tascii ${PAGE} failed (status ${status})")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
