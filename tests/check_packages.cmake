# The packages as a user gets them: cpack makes the .tar.gz and the .deb from
# this build tree into WORK; the .deb must hold the program, stripped, its
# manual page and changelog compressed and its copyright file, name the
# libraries it needs, and pass lintian without an error or a warning, when
# lintian is installed; the program of the unpacked .tar.gz must run.
#
#   cmake -DCPACK=... -DCONFIG=.../CPackConfig.cmake -DDPKG_DEB=... -DLINTIAN=...
#         -DWORK=... -DVERSION=... -P check_packages.cmake
#
# Without dpkg-deb the test says so and is counted as skipped; without lintian
# it says that lintian did not look at the .deb.
#
# With -DGENERATOR=ZIP (the Windows build) it checks the ZIP instead: the
# program stripped, beside the manual as text, the licence and the changelog,
# the texts with CR LF line ends.
if(GENERATOR STREQUAL "ZIP")
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK}/unpacked)
  execute_process(COMMAND ${CPACK} --config ${CONFIG} -G ZIP -B ${WORK}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  file(GLOB zips ${WORK}/*.zip)
  if(NOT status EQUAL 0 OR NOT zips)
    message(FATAL_ERROR "cpack -G ZIP failed (${status}):\n${output}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zips}
    WORKING_DIRECTORY ${WORK}/unpacked RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "unpacking ${zips} failed (${status})")
  endif()
  foreach(name dalvecor.exe dalvecor.txt LICENSE.txt CHANGELOG.txt)
    file(GLOB found ${WORK}/unpacked/*/${name})
    if(NOT found)
      message(FATAL_ERROR "the ZIP does not hold ${name}")
    endif()
    if(name MATCHES "\\.txt$")
      # Byte by byte, in hex: a line feed (0a) that no CR (0d) comes before.
      file(READ ${found} text HEX)
      string(REGEX REPLACE "(..)" "\\1 " bytes "${text}")
      string(REPLACE "0d 0a " "" bytes_without_crlf "${bytes}")
      if(text STREQUAL "" OR bytes_without_crlf MATCHES "(^| )0a ")
        message(FATAL_ERROR "${name} in the ZIP is empty or has a line feed without CR")
      endif()
    else()
      file(READ ${found} program_bytes HEX)
      string(HEX ".debug_info" debug_hex)
      if(program_bytes MATCHES "${debug_hex}")
        message(FATAL_ERROR "the ZIP's dalvecor.exe is not stripped: it holds .debug_info")
      endif()
    endif()
  endforeach()
  message("${zips}: dalvecor.exe stripped, dalvecor.txt, LICENSE.txt, CHANGELOG.txt")
  return()
endif()
if(NOT DPKG_DEB)
  message("SKIPPED: dpkg-deb not found (Debian: dpkg); the packages were not checked")
  return()
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CPACK} --config ${CONFIG} -G "TGZ;DEB" -B ${WORK}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed (${status}):\n${output}")
endif()

file(GLOB debs ${WORK}/*.deb)
file(GLOB archives ${WORK}/*.tar.gz)
list(LENGTH debs deb_count)
list(LENGTH archives archive_count)
if(NOT deb_count EQUAL 1 OR NOT archive_count EQUAL 1)
  message(FATAL_ERROR "expected one .deb and one .tar.gz in ${WORK}, found: ${debs} ${archives}")
endif()

# The .deb: its file list, and the fields a package manager reads.
execute_process(COMMAND ${DPKG_DEB} -c ${debs} RESULT_VARIABLE status OUTPUT_VARIABLE listing)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c ${debs} failed (${status})")
endif()
foreach(path ./usr/bin/dalvecor ./usr/share/man/man1/dalvecor.1.gz
    ./usr/share/doc/dalvecor/copyright ./usr/share/doc/dalvecor/changelog.gz)
  if(NOT listing MATCHES " ${path}\n")
    message(FATAL_ERROR "the .deb does not hold ${path}:\n${listing}")
  endif()
endforeach()
foreach(field Package Version Maintainer Description Depends)
  execute_process(COMMAND ${DPKG_DEB} -f ${debs} ${field} OUTPUT_VARIABLE value
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(value STREQUAL "")
    message(FATAL_ERROR "the .deb has no ${field} field")
  endif()
  set(deb_${field} "${value}")
endforeach()
if(NOT deb_Version STREQUAL VERSION)
  message(FATAL_ERROR "the .deb's version is '${deb_Version}', not ${VERSION}")
endif()
# The dependencies come from the libraries the program is linked with.
if(NOT deb_Depends MATCHES "libc6")
  message(FATAL_ERROR "the .deb's dependencies do not name the C library: '${deb_Depends}'")
endif()

# What a distribution asks of a package: lintian's errors and warnings (E:,
# W:) fail the test; its notes are shown.
if(LINTIAN)
  execute_process(COMMAND ${LINTIAN} --no-tag-display-limit ${debs}
    RESULT_VARIABLE status OUTPUT_VARIABLE lintian_report ERROR_VARIABLE lintian_errors)
  if(lintian_report MATCHES "(^|\n)[EW]: " OR NOT status EQUAL 0)
    message(FATAL_ERROR "lintian ${debs} (status ${status}):\n${lintian_report}${lintian_errors}")
  endif()
  set(lintian_note "lintian clean")
else()
  set(lintian_note "not looked at by lintian (Debian: lintian)")
endif()

# The .tar.gz: unpacked, its program answers --version.
set(unpacked ${WORK}/unpacked)
file(MAKE_DIRECTORY ${unpacked})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xzf ${archives}
  WORKING_DIRECTORY ${unpacked} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "unpacking ${archives} failed (${status})")
endif()
file(GLOB program ${unpacked}/*/bin/dalvecor)
file(GLOB page ${unpacked}/*/share/man/man1/dalvecor.1.gz)
if(NOT program OR NOT page)
  message(FATAL_ERROR "the .tar.gz does not hold bin/dalvecor and share/man/man1/dalvecor.1.gz")
endif()
# Stripped: the program holds no symbol table, nor debugging sections.
file(READ ${program} program_bytes HEX)
foreach(section .symtab .debug_info)
  string(HEX "${section}" section_hex)
  if(program_bytes MATCHES "00${section_hex}00")
    message(FATAL_ERROR "the packaged program is not stripped: it holds a ${section} section")
  endif()
endforeach()
execute_process(COMMAND ${program} --version
  RESULT_VARIABLE status OUTPUT_VARIABLE version_text ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT version_text MATCHES "^dalvecor ${VERSION}\n")
  message(FATAL_ERROR "the unpacked dalvecor --version gave status ${status}:\n${version_text}${errors}")
endif()
message("${deb_Package} ${deb_Version}: ${debs} and ${archives}; depends on ${deb_Depends}; ${lintian_note}")
