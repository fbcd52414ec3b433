# Cross-builds a 64-bit Windows program with Debian's MinGW-w64 (the posix thread variant: the
# win32 one has no std::thread) and runs what it builds under Wine, so ctest works unchanged.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake -DIMAGESAVER_WIN_DEPS=<prefix> ...
#
# IMAGESAVER_WIN_DEPS is the prefix that scripts/build-windows-deps.sh filled with the static
# libraries; it is also read from the environment so try_compile projects see it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)
set(CMAKE_AR ${MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT IMAGESAVER_WIN_DEPS AND DEFINED ENV{IMAGESAVER_WIN_DEPS})
  set(IMAGESAVER_WIN_DEPS $ENV{IMAGESAVER_WIN_DEPS})
endif()
set(ENV{IMAGESAVER_WIN_DEPS} "${IMAGESAVER_WIN_DEPS}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES IMAGESAVER_WIN_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE} ${IMAGESAVER_WIN_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must see only the Windows libraries, never the host's.
if(IMAGESAVER_WIN_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} "${IMAGESAVER_WIN_DEPS}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

# Everything static, the C++ and thread run-times included, so a test program runs under Wine
# (and a user's program on Windows) with no DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# A fresh, quiet Wine prefix is the test script's job (it sets WINEPREFIX); no display is needed.
find_program(WINE_PROGRAM NAMES wine64 wine)
if(WINE_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_PROGRAM})
endif()
