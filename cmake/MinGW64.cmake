# Cross-building mirolan-cli.exe for 64-bit Windows on Debian, with Debian's
# MinGW-w64 (g++-mingw-w64-x86-64-posix): the "posix" flavour, whose runtime
# has the C++ threads the standard library needs, and every runtime library
# linked in (-static), so that the program is one .exe that needs no DLL
# beside it. Used by the "windows" preset; the editor is not built (there is
# no Qt for MinGW in Debian), only the engine, io and the tool.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mirolan_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mirolan_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mirolan_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${mirolan_mingw}-windres)
set(CMAKE_AR ${mirolan_mingw}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${mirolan_mingw}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers of the target only from the cross tree (and from the
# prefixes the build adds, such as libpng built for it); programs from the
# build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${mirolan_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 7 and later: the calls io uses (GetFileInformationByHandleEx,
# SetFileInformationByHandle) are there from Vista on.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Tests built for Windows run under wine where it is installed.
find_program(MIROLAN_WINE NAMES wine64 wine)
if(MIROLAN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MIROLAN_WINE})
endif()
