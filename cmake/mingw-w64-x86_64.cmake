# Cross-compiles a native 64-bit Windows dalvecor.exe with Debian's MinGW-w64
# (g++-mingw-w64-x86-64-posix: the POSIX thread model, which std::thread
# needs) and runs what it builds under wine64.
#
# The run time is linked in statically, so the exe imports only KERNEL32 and
# msvcrt and runs on a bare Windows (or wine) without any MinGW DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DALVECOR_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DALVECOR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DALVECOR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${DALVECOR_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DALVECOR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Every cross-built program (the tests, their discovery) runs under wine64.
# Its prefix lives in the build tree; cmake/wine.cmake prepares it.
find_program(DALVECOR_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
if(NOT DALVECOR_WINE64)
  find_program(DALVECOR_WINE64 NAMES wine64 wine)
endif()
if(DALVECOR_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DALVECOR_WINE64})
endif()
