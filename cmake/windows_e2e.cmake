# The end-to-end tests of dalvecor.exe: the native suite of the Linux build
# (the default preset's build/, built first) starts the Windows program
# through wine-run, in shards that run side by side. Cases that need a POSIX
# host skip themselves; the Windows-only cases use the file holder below.
set(DALVECOR_NATIVE_E2E_TESTS ${CMAKE_SOURCE_DIR}/build/tests/dalvecor_e2e_tests CACHE FILEPATH
  "The end-to-end test program of the Linux build, which runs the Windows program's cases too")
set(DALVECOR_WINDOWS_E2E_SHARDS 8 CACHE STRING "Shards of the Windows end-to-end tests")

# Holds a file open with a chosen sharing mode while the program runs, as
# another Windows program would, or the run lock, as another run would.
add_executable(windows_file_holder tests/e2e/windows/file_holder.cc)
target_link_libraries(windows_file_holder PRIVATE dalvecor_platform)

math(EXPR last_shard "${DALVECOR_WINDOWS_E2E_SHARDS} - 1")
foreach(shard RANGE ${last_shard})
  set(name windows_e2e_${shard})
  add_test(NAME ${name}
    COMMAND sh -c "test -x \"$0\" || { echo \"$0 is missing: build the Linux tests first (cmake --workflow --preset ci)\"; exit 1; }; exec \"$0\" --gtest_brief=1"
      ${DALVECOR_NATIVE_E2E_TESTS})
  set_tests_properties(${name} PROPERTIES
    LABELS e2e
    TIMEOUT 900
    ENVIRONMENT "DALVECOR_E2E_LAUNCHER=${DALVECOR_WINE_RUN};DALVECOR_E2E_PROGRAM=$<TARGET_FILE:dalvecor>;DALVECOR_E2E_FILE_HOLDER=$<TARGET_FILE:windows_file_holder>;GTEST_TOTAL_SHARDS=${DALVECOR_WINDOWS_E2E_SHARDS};GTEST_SHARD_INDEX=${shard}")
endforeach()

# The Windows side of the host services on real files, run under wine.
add_executable(windows_platform_tests tests/e2e/windows/platform_test.cc)
target_link_libraries(windows_platform_tests PRIVATE dalvecor_platform GTest::gtest_main)
include(GoogleTest)
# Listed when ctest starts, as the unit tests are: a wine process started at
# build time, when the prefix's server has just gone, can hold the build's
# output open until the discovery times out.
gtest_discover_tests(windows_platform_tests DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST
  PROPERTIES LABELS windows)

# The ZIP as a Windows user gets it (tests/check_packages.cmake).
add_test(NAME windows_package
  COMMAND ${CMAKE_COMMAND}
    -DCPACK=${CMAKE_CPACK_COMMAND}
    -DCONFIG=${CMAKE_BINARY_DIR}/CPackConfig.cmake
    -DGENERATOR=ZIP
    -DWORK=${CMAKE_BINARY_DIR}/tests/packages
    -P ${CMAKE_SOURCE_DIR}/tests/check_packages.cmake)
set_tests_properties(windows_package PROPERTIES LABELS packages)
