# Included by the layer checks run with cmake -P: fails unless at least
# `minimum` compile commands in the compile database `commands_file` are of
# files matching `files`, and none of them names Qt in an include path or a
# define. `what` names those files in the message.
function(require_compiled_without_qt commands_file files minimum what)
  file(READ "${commands_file}" commands)
  string(JSON count LENGTH "${commands}")
  math(EXPR last "${count} - 1")
  set(seen 0)
  foreach(i RANGE ${last})
    string(JSON file GET "${commands}" ${i} file)
    if(NOT file MATCHES "${files}")
      continue()
    endif()
    math(EXPR seen "${seen} + 1")
    string(JSON command ERROR_VARIABLE none GET "${commands}" ${i} command)
    if(command MATCHES "[Qq]t6|QT_|/qt")
      message(FATAL_ERROR "${file} is compiled with Qt: ${command}")
    endif()
  endforeach()
  if(seen LESS minimum)
    message(FATAL_ERROR "no compile command of ${what} in ${commands_file}")
  endif()
endfunction()
