# Cross-compiles for another Debian architecture with Debian's cross compiler
# for it, g++-TRIPLE, and runs what it builds on this machine: under qemu-user
# for another processor, or through the target's own loader from its cross
# sysroot when this machine runs the target's code itself (i686 on x86-64).
#
# The preset names the target:
#   DALVECOR_CROSS_TRIPLE     arm-linux-gnueabihf, s390x-linux-gnu, i686-linux-gnu
#   DALVECOR_CROSS_PROCESSOR  CMAKE_SYSTEM_PROCESSOR: armv7l, s390x, i686
#   DALVECOR_CROSS_QEMU       qemu-arm, qemu-s390x; empty for the loader
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${DALVECOR_CROSS_PROCESSOR})

set(CMAKE_C_COMPILER ${DALVECOR_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${DALVECOR_CROSS_TRIPLE}-g++)

set(DALVECOR_CROSS_SYSROOT /usr/${DALVECOR_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${DALVECOR_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs built run on this machine through cross-run
# (cmake/linux_cross_build.cmake).
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DALVECOR_CROSS_TRIPLE DALVECOR_CROSS_PROCESSOR DALVECOR_CROSS_QEMU)
