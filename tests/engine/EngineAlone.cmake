# Fails when a compile command of an engine source, or of its own tests, names
# Qt in an include path or a define, or when the engine's test program links a
# Qt library.
include("${CMAKE_CURRENT_LIST_DIR}/../layers/CompiledWithoutQt.cmake")
require_compiled_without_qt("${COMMANDS}" "/src/engine/|/tests/engine/" 1 "the engine")
execute_process(COMMAND ldd "${LINK}" OUTPUT_VARIABLE libraries COMMAND_ERROR_IS_FATAL ANY)
if(libraries MATCHES "libQt")
  message(FATAL_ERROR "${LINK} links Qt:\n${libraries}")
endif()
