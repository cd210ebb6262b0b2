# The documents that go beside the program in the packages, made at configure
# time from the sources:
# - on Linux, /usr/share/doc/dalvecor/copyright, the licence in Debian's
#   machine-readable copyright format, and changelog.gz, the changelog in
#   Debian's form compressed with no name or time stamp inside (gzip -n), as
#   Debian keeps both;
# - on Windows, LICENSE.txt and CHANGELOG.txt with CR LF line ends, so that
#   Notepad shows them as they are.
# Sets DALVECOR_PACKAGE_DOCUMENTS to the files to install.
set(DALVECOR_PACKAGE_MAINTAINER "The dalvecor developers <dalvecor@example.org>" CACHE STRING
  "The maintainer named in the .deb and its changelog")
set(package_documents ${CMAKE_BINARY_DIR}/package-documents)
file(MAKE_DIRECTORY ${package_documents})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/CHANGELOG.md)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
file(READ ${CMAKE_SOURCE_DIR}/CHANGELOG.md changelog)

if(WIN32)
  foreach(document licence changelog)
    string(REPLACE "\r\n" "\n" ${document} "${${document}}")
    string(REPLACE "\n" "\r\n" ${document} "${${document}}")
  endforeach()
  file(WRITE ${package_documents}/LICENSE.txt "${licence}")
  file(WRITE ${package_documents}/CHANGELOG.txt "${changelog}")
  set(DALVECOR_PACKAGE_DOCUMENTS ${package_documents}/LICENSE.txt ${package_documents}/CHANGELOG.txt)
  return()
endif()

# The licence's text, each line indented by one space and an empty line
# written as " .", under the copyright line the licence itself names.
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyright_line "${licence}")
set(holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" licence_terms "${licence}")
string(REGEX REPLACE "\n+$" "" licence_terms "${licence_terms}")
string(REPLACE "\n\n" "\n.\n" licence_terms "${licence_terms}")
string(REPLACE "\n" "\n " licence_terms "${licence_terms}")
file(WRITE ${package_documents}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: dalvecor\n"
  "\n"
  "Files: *\n"
  "Copyright: ${holder}\n"
  "License: Expat\n"
  " ${licence_terms}\n")

# The changelog in Debian's own form, which package tools read: one entry for
# each dated release of CHANGELOG.md, newest first, its headings and items
# indented under the entry's first line, and the maintainer's line with the
# release's date.
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(day_names Sun Mon Tue Wed Thu Fri Sat)
set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
set(debian_changelog "")
set(entry_open FALSE)
set(item "")
# Appends the item in hand, its words wrapped to lines of at most 80
# characters, the first after "  * ", the others indented to match.
macro(flush_item)
  if(NOT item STREQUAL "")
    string(REGEX REPLACE " +" ";" words "${item}")
    set(wrapped "  *")
    set(width 3)
    foreach(word IN LISTS words)
      string(REGEX REPLACE "<[a-z]+>" "x" plain "${word}")
      string(LENGTH "${plain}" length)
      math(EXPR next "${width} + 1 + ${length}")
      if(next GREATER 80 AND width GREATER 4)
        string(APPEND wrapped "\n   ")
        math(EXPR next "4 + ${length}")
      endif()
      string(APPEND wrapped " ${word}")
      set(width ${next})
    endforeach()
    string(APPEND debian_changelog "${wrapped}\n")
    set(item "")
  endif()
endmacro()
# Semicolons would split the lists below: they stand as a marker meanwhile.
string(REPLACE ";" "<semicolon>" changelog_lines "${changelog}")
string(REPLACE "[" "<open>" changelog_lines "${changelog_lines}")
string(REPLACE "]" "<close>" changelog_lines "${changelog_lines}")
string(REPLACE "\n" ";" changelog_lines "${changelog_lines}")
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^## ")
    flush_item()
    if(entry_open)
      string(APPEND debian_changelog "\n -- ${DALVECOR_PACKAGE_MAINTAINER}  ${entry_date}\n\n")
      set(entry_open FALSE)
    endif()
    if(line MATCHES "^## <open>(.+)<close> - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
      set(version ${CMAKE_MATCH_1})
      set(year ${CMAKE_MATCH_2})
      set(day_text ${CMAKE_MATCH_4})
      math(EXPR month "1${CMAKE_MATCH_3} - 100")
      math(EXPR day "1${CMAKE_MATCH_4} - 100")
      # The day of the week of a Gregorian date.
      math(EXPR month_index "${month} - 1")
      list(GET month_offsets ${month_index} offset)
      set(y ${year})
      if(month LESS 3)
        math(EXPR y "${y} - 1")
      endif()
      math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
      list(GET day_names ${weekday} day_name)
      list(GET month_names ${month_index} month_name)
      set(entry_date "${day_name}, ${day_text} ${month_name} ${year} 00:00:00 +0000")
      if(debian_changelog STREQUAL "" AND NOT version STREQUAL PROJECT_VERSION)
        message(WARNING "the newest release in CHANGELOG.md is ${version}, the project's version "
          "${PROJECT_VERSION}: release the changes under the project's version")
      endif()
      string(APPEND debian_changelog "dalvecor (${version}) unstable; urgency=medium\n")
      set(entry_open TRUE)
    endif()
  elseif(entry_open)
    if(line MATCHES "^### (.*)$")
      set(heading "${CMAKE_MATCH_1}")
      flush_item()
      string(APPEND debian_changelog "\n  [ ${heading} ]\n")
    elseif(line MATCHES "^- (.*)$")
      set(first_line "${CMAKE_MATCH_1}")
      flush_item()
      set(item "${first_line}")
    elseif(line MATCHES "^  +(.*)$" AND NOT item STREQUAL "")
      string(APPEND item " ${CMAKE_MATCH_1}")
    endif()
  endif()
endforeach()
flush_item()
if(entry_open)
  string(APPEND debian_changelog "\n -- ${DALVECOR_PACKAGE_MAINTAINER}  ${entry_date}\n")
endif()
string(REPLACE "<semicolon>" ";" debian_changelog "${debian_changelog}")
string(REPLACE "<open>" "[" debian_changelog "${debian_changelog}")
string(REPLACE "<close>" "]" debian_changelog "${debian_changelog}")
file(WRITE ${package_documents}/changelog "${debian_changelog}")
find_program(DALVECOR_GZIP gzip DOC "gzip, which compresses the manual page and the changelog")
if(DALVECOR_GZIP)
  execute_process(COMMAND ${DALVECOR_GZIP} -9 -n -f ${package_documents}/changelog
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip of the changelog failed (${status})")
  endif()
  set(DALVECOR_PACKAGE_DOCUMENTS ${package_documents}/copyright ${package_documents}/changelog.gz)
else()
  set(DALVECOR_PACKAGE_DOCUMENTS ${package_documents}/copyright ${package_documents}/changelog)
endif()
