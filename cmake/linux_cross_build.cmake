# A Linux build for another Debian architecture (cmake/linux-cross.cmake),
# tested on this machine:
# - every cross-built program runs through build-DIR/cross-run: qemu-user for
#   another processor, the target's own loader for one this machine runs;
# - GoogleTest is built from the sources Debian ships, as no build of it for
#   the target is installed;
# - the end-to-end tests are the native suite of the Linux build (build-ci/),
#   started against the cross-built program through cross-run
#   (cmake/linux_cross_e2e.cmake).
set(DALVECOR_CROSS_RUN ${CMAKE_BINARY_DIR}/cross-run)
set(DALVECOR_CROSS_RUN_EMULATOR "")
set(DALVECOR_CROSS_LOADER "")
if(DALVECOR_CROSS_QEMU)
  find_program(DALVECOR_QEMU_PROGRAM ${DALVECOR_CROSS_QEMU})
  set(DALVECOR_CROSS_RUN_EMULATOR ${DALVECOR_QEMU_PROGRAM})
  if(NOT DALVECOR_QEMU_PROGRAM)
    message(FATAL_ERROR "${DALVECOR_CROSS_QEMU} is needed to run the ${DALVECOR_CROSS_TRIPLE} build (Debian: qemu-user)")
  endif()
else()
  file(GLOB DALVECOR_CROSS_LOADER ${DALVECOR_CROSS_SYSROOT}/lib/ld-linux*.so.*)
  if(NOT DALVECOR_CROSS_LOADER)
    message(FATAL_ERROR "No loader in ${DALVECOR_CROSS_SYSROOT}/lib to run the ${DALVECOR_CROSS_TRIPLE} build")
  endif()
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/cross-run.sh.in ${DALVECOR_CROSS_RUN} @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                   WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${DALVECOR_CROSS_RUN})

if(BUILD_TESTING AND NOT TARGET GTest::gtest_main)
  set(DALVECOR_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest sources to build for the cross-built tests (Debian: googletest)")
  if(NOT EXISTS ${DALVECOR_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${DALVECOR_GOOGLETEST_SOURCE} (Debian: googletest)")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${DALVECOR_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # Its own sources are not held to this project's warnings: GCC's -Wrestrict
  # misfires in them on 32-bit targets.
  set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
endif()
