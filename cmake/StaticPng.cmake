# libpng and zlib as static libraries built by scripts/static-png from this
# Debian release's own source packages, for a toolchain that has no libpng of
# its own (the page's emscripten, MinGW-w64 for Windows):
#
#   include(StaticPng)
#   mirolan_static_png(x86_64-w64-mingw32)     # the project's own toolchain
#
# runs the script at configure time (once: its results are kept under build/)
# and defines the imported targets mirolan::static_png and
# mirolan::static_zlib, the first linking the second, for
# target_link_libraries. mirolan_static_png_dir(TOOLCHAIN VARIABLE) only sets
# VARIABLE to the folder with include/ and lib/, for a build that runs the
# toolchain itself (the page's). MIROLAN_STATIC_PNG_DIR_<toolchain> set
# beforehand (-D…, with _ for -) takes a folder made elsewhere instead; the
# environment's MIROLAN_STATIC_PNG_CACHE moves the script's cache, CC chooses
# its compiler.
set(mirolan_static_png_script ${CMAKE_CURRENT_LIST_DIR}/../scripts/static-png)

function(mirolan_static_png_dir toolchain variable)
  string(MAKE_C_IDENTIFIER "MIROLAN_STATIC_PNG_DIR_${toolchain}" known)
  if(NOT ${known} OR NOT EXISTS "${${known}}/lib/libpng.a")
    execute_process(COMMAND ${mirolan_static_png_script} ${toolchain}
                    OUTPUT_VARIABLE dir OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT EXISTS "${dir}/lib/libpng.a")
      message(FATAL_ERROR "scripts/static-png ${toolchain} could not build libpng and zlib (see above)")
    endif()
    set(${known} ${dir} CACHE PATH "libpng and zlib built for ${toolchain}" FORCE)
    message(STATUS "libpng and zlib for ${toolchain}: ${dir}")
  endif()
  set(${variable} ${${known}} PARENT_SCOPE)
endfunction()

function(mirolan_static_png toolchain)
  mirolan_static_png_dir(${toolchain} dir)
  if(NOT TARGET mirolan::static_zlib)
    add_library(mirolan::static_zlib STATIC IMPORTED GLOBAL)
    set_target_properties(mirolan::static_zlib PROPERTIES
      IMPORTED_LOCATION ${dir}/lib/libz.a
      INTERFACE_INCLUDE_DIRECTORIES ${dir}/include)
    add_library(mirolan::static_png STATIC IMPORTED GLOBAL)
    set_target_properties(mirolan::static_png PROPERTIES
      IMPORTED_LOCATION ${dir}/lib/libpng.a
      INTERFACE_INCLUDE_DIRECTORIES ${dir}/include
      INTERFACE_LINK_LIBRARIES mirolan::static_zlib)
  endif()
endfunction()
