# The Windows build, cross-compiled with MinGW-w64 (cmake/mingw-w64-x86_64.cmake)
# and tested under wine64 on this Linux host:
# - every cross-built test program runs through build-windows/wine-run, which
#   keeps a wine prefix inside the build tree;
# - GoogleTest is built from the sources Debian ships, as no Windows build of
#   it is installed;
# - the end-to-end tests are the native suite of the Linux build (the default
#   preset's build/), started against dalvecor.exe through wine-run;
# - the package is a ZIP of dalvecor.exe, stripped, the manual page as text,
#   the licence and the changelog.
if(NOT CMAKE_CROSSCOMPILING)
  return()  # built on Windows itself: the programs run as they are
endif()

find_program(DALVECOR_WINESERVER NAMES wineserver64 wineserver
  PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
if(NOT DALVECOR_WINESERVER)
  find_program(DALVECOR_WINESERVER NAMES wineserver)
endif()
if(NOT DALVECOR_WINE64 OR NOT DALVECOR_WINESERVER)
  message(FATAL_ERROR "wine64 and wineserver are needed to test the Windows build (Debian: wine, wine64)")
endif()
set(DALVECOR_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(DALVECOR_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${DALVECOR_WINE_RUN} @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                   WORLD_READ WORLD_EXECUTE)
# Test discovery runs the test programs at build time: through wine-run too.
set(CMAKE_CROSSCOMPILING_EMULATOR ${DALVECOR_WINE_RUN})

if(BUILD_TESTING AND NOT TARGET GTest::gtest_main)
  set(DALVECOR_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest sources to build for the cross-built tests (Debian: googletest)")
  if(NOT EXISTS ${DALVECOR_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${DALVECOR_GOOGLETEST_SOURCE} (Debian: googletest)")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${DALVECOR_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
