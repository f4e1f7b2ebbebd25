# 32-bit Windows DLL images built with the i686 mingw cross compiler and
# carried in the program as bytes.
#
# The images are freestanding: no C runtime, no startup files, no import other
# than the host modules given as import libraries. Each has a .reloc section,
# so it loads at any address when its preferred one is taken.

find_program(PELIZO_MINGW_GCC i686-w64-mingw32-gcc REQUIRED)
find_program(PELIZO_MINGW_DLLTOOL i686-w64-mingw32-dlltool REQUIRED)

set(PELIZO_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_bytes.cmake)

# pelizo_import_library(OUTPUT lib.a DEF module.def)
# An import library for a host module. The .def names every routine with its
# stdcall decoration (Name@bytes); the module's export names are undecorated.
function(pelizo_import_library)
  cmake_parse_arguments(ARG "" "OUTPUT;DEF" "" ${ARGN})
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${PELIZO_MINGW_DLLTOOL} -k -d ${ARG_DEF} -l ${ARG_OUTPUT}
    DEPENDS ${ARG_DEF}
    COMMENT "Import library ${ARG_OUTPUT}"
    VERBATIM)
endfunction()

# pelizo_pe_dll(OUTPUT x.dll SOURCES a.c ... DEF exports.def
#               [DEPENDS headers...] [LIBS implib.a ...] [DEFINES X=1 ...])
# Entry point DllMain (stdcall, three arguments); exports as the .def lists
# them, written undecorated. libgcc supplies the few helpers that gcc may
# call by itself (64-bit division, stack probes); loops are not turned into
# memset/memcpy calls, but a large structure copy still calls memcpy, which
# the image's own sources must then define.
function(pelizo_pe_dll)
  cmake_parse_arguments(ARG "" "OUTPUT;DEF" "SOURCES;DEPENDS;LIBS;DEFINES" ${ARGN})
  set(defines)
  foreach(d IN LISTS ARG_DEFINES)
    list(APPEND defines -D${d})
  endforeach()
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${PELIZO_MINGW_GCC}
      -std=c11 -O2 -Wall -Wextra -ffreestanding -fno-stack-protector
      -fno-asynchronous-unwind-tables -fno-ident -fno-tree-loop-distribute-patterns ${defines}
      -shared -nostdlib -s -o ${ARG_OUTPUT}
      ${ARG_SOURCES} ${ARG_DEF} ${ARG_LIBS} -lgcc
      -Wl,-e,_DllMain@12 -Wl,--kill-at -Wl,--dynamicbase -Wl,--enable-reloc-section
      -Wl,--no-insert-timestamp -Wl,--image-base,0x10000000
    DEPENDS ${ARG_SOURCES} ${ARG_DEF} ${ARG_LIBS} ${ARG_DEPENDS}
    COMMENT "PE32 image ${ARG_OUTPUT}"
    VERBATIM)
endfunction()

# pelizo_embed_bytes(OUTPUT x.cpp INPUT file FUNCTION ns::name)
# A C++ source holding the file's bytes, returned by the named function as
# std::span<const uint8_t>.
function(pelizo_embed_bytes)
  cmake_parse_arguments(ARG "" "OUTPUT;INPUT;FUNCTION" "" ${ARGN})
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${ARG_INPUT} -DOUTPUT=${ARG_OUTPUT}
      -DFUNCTION=${ARG_FUNCTION} -P ${PELIZO_EMBED_SCRIPT}
    DEPENDS ${ARG_INPUT} ${PELIZO_EMBED_SCRIPT}
    COMMENT "Embedding ${ARG_INPUT}"
    VERBATIM)
endfunction()
