# Cross-compiling Brevra for Windows with Debian's MinGW-w64 (tools/build-windows.sh).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DBREVRA_WINDOWS_ARCH=i686 ...
#
# BREVRA_WINDOWS_ARCH is i686 (32-bit, the default) or x86_64. The -posix compilers: the
# default ones use the win32 thread model, which GoogleTest cannot use. Programs and the DLL
# take the compiler's runtime in (-static), so they need only the system's own DLLs. Programs
# built here run under Wine (CMAKE_CROSSCOMPILING_EMULATOR, used by ctest).
set(CMAKE_SYSTEM_NAME Windows)
if(NOT BREVRA_WINDOWS_ARCH)
  set(BREVRA_WINDOWS_ARCH i686)
endif()
set(BREVRA_WINDOWS_ARCH ${BREVRA_WINDOWS_ARCH} CACHE STRING "i686 or x86_64")
set(CMAKE_SYSTEM_PROCESSOR ${BREVRA_WINDOWS_ARCH})
set(triple ${BREVRA_WINDOWS_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages also where CMAKE_PREFIX_PATH says (an unpacked Windows package of Brevra).
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
if(BREVRA_WINDOWS_ARCH STREQUAL "i686")
  # Floating point in SSE2 registers, as on x86-64: the x87 unit keeps 80-bit intermediates, so
  # a float rounded on Linux stays unrounded (GCC's C++ does not round on casts there) and the
  # geometry, pictures and files come out a few units in the last place apart. Every processor
  # Windows has run on since Windows 8 has SSE2. The system calls back (window procedures,
  # threads) on 4-byte aligned stacks; -mstackrealign aligns them where SSE needs it.
  set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
  set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
endif()
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
find_program(BREVRA_WINE wine)
if(BREVRA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BREVRA_WINE})
endif()
