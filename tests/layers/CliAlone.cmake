# Fails when a compile command of a source of the tool names Qt in an include
# path or a define, or when the program PROGRAM loads a library of Qt (of its
# GUI or not), of X11, of OpenGL's window systems, fontconfig or D-Bus,
# directly or through another.
file(READ "${COMMANDS}" commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(seen 0)
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  if(NOT file MATCHES "/src/cli/")
    continue()
  endif()
  math(EXPR seen "${seen} + 1")
  string(JSON command ERROR_VARIABLE none GET "${commands}" ${i} command)
  if(command MATCHES "[Qq]t6|QT_|/qt")
    message(FATAL_ERROR "${file} is compiled with Qt: ${command}")
  endif()
endforeach()
if(seen LESS 2)
  message(FATAL_ERROR "no compile command of the tool in ${COMMANDS}")
endif()
execute_process(COMMAND ldd "${PROGRAM}" OUTPUT_VARIABLE libraries COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "lib(Qt6[A-Za-z]*|X11|xcb|EGL|GLX|GL|OpenGL|fontconfig|freetype|dbus|icu[a-z0-9]*)[^ \t\n]*"
       found "${libraries}")
if(found)
  list(REMOVE_DUPLICATES found)
  message(FATAL_ERROR "${PROGRAM} loads ${found}:\n${libraries}")
endif()
