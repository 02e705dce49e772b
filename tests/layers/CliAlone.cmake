# Fails when the program PROGRAM loads a library of Qt's GUI, of X11, of
# OpenGL's window systems, fontconfig or D-Bus, directly or through another.
execute_process(COMMAND ldd "${PROGRAM}" OUTPUT_VARIABLE libraries COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "lib(Qt6Gui|Qt6Widgets|X11|xcb|EGL|GLX|GL|OpenGL|fontconfig|freetype|dbus)[^ \t\n]*"
       found "${libraries}")
if(found)
  list(REMOVE_DUPLICATES found)
  message(FATAL_ERROR "${PROGRAM} loads ${found}:\n${libraries}")
endif()
