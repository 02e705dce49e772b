# Fails when a compile command of a source of the tool names Qt in an include
# path or a define, or when the program PROGRAM loads at its start a library
# of Qt (of its GUI or not), of X11, of OpenGL's window systems, fontconfig or
# D-Bus, directly or through another; and when it does not link the shared
# C++ runtime and libpng, as a program of the distribution does (the
# package's dependencies are read from them).
include("${CMAKE_CURRENT_LIST_DIR}/CompiledWithoutQt.cmake")
require_compiled_without_qt("${COMMANDS}" "/src/cli/" 2 "the tool")
execute_process(COMMAND ldd "${PROGRAM}" OUTPUT_VARIABLE libraries COMMAND_ERROR_IS_FATAL ANY)
set(refused "Qt6[A-Za-z]*|X11|xcb|EGL|GLX|GL|OpenGL|fontconfig|freetype|dbus|icu[a-z0-9]*")
string(REGEX MATCHALL "lib(${refused})[^ \t\n]*" found "${libraries}")
if(found)
  list(REMOVE_DUPLICATES found)
  message(FATAL_ERROR "${PROGRAM} loads ${found}:\n${libraries}")
endif()
foreach(needed "libstdc\\+\\+\\.so" "libpng16\\.so")
  if(NOT libraries MATCHES "${needed}")
    message(FATAL_ERROR "${PROGRAM} does not link ${needed}:\n${libraries}")
  endif()
endforeach()
