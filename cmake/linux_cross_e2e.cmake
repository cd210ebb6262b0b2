# The end-to-end tests of a Linux build for another architecture: the native
# suite of the Linux build (build-ci/, built first) starts the cross-built
# program through cross-run, in shards that run side by side. The clock is
# frozen as for the native program (cmake/cross-run.sh.in says how).
option(DALVECOR_CROSS_E2E "Run the end-to-end tests against the cross-built program" ON)
if(NOT DALVECOR_CROSS_E2E)
  return()
endif()
enable_testing()
set(DALVECOR_NATIVE_E2E_TESTS ${CMAKE_SOURCE_DIR}/build-ci/tests/dalvecor_e2e_tests CACHE FILEPATH
  "The end-to-end test program of the Linux build, which runs the cross-built program's cases too")
set(DALVECOR_CROSS_E2E_SHARDS 8 CACHE STRING "Shards of the cross-built program's end-to-end tests")

math(EXPR last_shard "${DALVECOR_CROSS_E2E_SHARDS} - 1")
foreach(shard RANGE ${last_shard})
  set(name cross_e2e_${shard})
  add_test(NAME ${name}
    COMMAND sh -c "test -x \"$0\" || { echo \"$0 is missing: build the Linux tests first (cmake --workflow --preset ci)\"; exit 1; }; exec \"$0\" --gtest_brief=1"
      ${DALVECOR_NATIVE_E2E_TESTS})
  set_tests_properties(${name} PROPERTIES
    LABELS e2e
    TIMEOUT 900
    ENVIRONMENT "DALVECOR_E2E_LAUNCHER=${DALVECOR_CROSS_RUN};DALVECOR_E2E_PROGRAM=$<TARGET_FILE:dalvecor>;GTEST_TOTAL_SHARDS=${DALVECOR_CROSS_E2E_SHARDS};GTEST_SHARD_INDEX=${shard}")
endforeach()
