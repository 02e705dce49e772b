# Fails when a compile command of an io source, or of the program of io
# alone, names Qt in an include path or a define, when that program links a
# Qt library, or when it does not run.
include("${CMAKE_CURRENT_LIST_DIR}/CompiledWithoutQt.cmake")
require_compiled_without_qt("${COMMANDS}" "/src/io/|/tests/layers/io_alone.cpp$" 2 "io")
execute_process(COMMAND ldd "${PROGRAM}" OUTPUT_VARIABLE libraries COMMAND_ERROR_IS_FATAL ANY)
if(libraries MATCHES "libQt")
  message(FATAL_ERROR "${PROGRAM} links Qt:\n${libraries}")
endif()
execute_process(COMMAND "${PROGRAM}" "${COMMANDS}" RESULT_VARIABLE status OUTPUT_VARIABLE size)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed (${status})")
endif()
file(SIZE "${COMMANDS}" expected)
string(STRIP "${size}" size)
if(NOT size EQUAL expected)
  message(FATAL_ERROR "${PROGRAM} read a size of ${size}, the file has ${expected}")
endif()
