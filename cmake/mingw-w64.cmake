# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads).
# The libraries Debian ships no mingw build of (Qt, GMP, SQLite)
# are looked for in TARNWICK_WIN_SYSROOT (scripts/windows/toolchain.sh builds
# them there); tests run under Wine as the cross-compiling emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT DEFINED TARNWICK_WIN_SYSROOT)
  if(DEFINED ENV{TARNWICK_WIN_SYSROOT})
    set(TARNWICK_WIN_SYSROOT $ENV{TARNWICK_WIN_SYSROOT})
  else()
    set(TARNWICK_WIN_SYSROOT $ENV{HOME}/.cache/tarnwick/win64/sysroot)
  endif()
endif()
set(TARNWICK_WIN_SYSROOT ${TARNWICK_WIN_SYSROOT} CACHE PATH "mingw builds of Qt, GMP, SQLite")
# Passed on to try_compile projects, which read the toolchain file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARNWICK_WIN_SYSROOT)

set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${TARNWICK_WIN_SYSROOT} ${TARNWICK_WIN_SYSROOT}/qt6)
set(CMAKE_PREFIX_PATH ${TARNWICK_WIN_SYSROOT}/qt6 ${TARNWICK_WIN_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Qt's host tools (moc, uic, rcc) are the host's own of the same version.
set(QT_HOST_PATH /usr)

# pkg-config sees only the Windows libraries.
set(ENV{PKG_CONFIG_LIBDIR} ${TARNWICK_WIN_SYSROOT}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Programs are linked statically against the compiler's runtime, so that
# a test or the program runs from any folder without libstdc++'s DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

find_program(TARNWICK_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TARNWICK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TARNWICK_WINE})
endif()
