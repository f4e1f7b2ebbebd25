# Writes a C++ source file holding the bytes of INPUT as a constant array,
# returned by the function FUNCTION (a qualified name such as
# pelizo::skin::engineImage) as std::span<const uint8_t>.
# Run as: cmake -DINPUT=... -DOUTPUT=... -DFUNCTION=... -P embed_bytes.cmake
if(NOT INPUT OR NOT OUTPUT OR NOT FUNCTION)
  message(FATAL_ERROR "embed_bytes.cmake needs INPUT, OUTPUT and FUNCTION")
endif()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
# 32 bytes a line keeps the generated file readable in a diff or an editor.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n    " bytes "${bytes}")

string(REGEX MATCH "^(.*)::([^:]+)$" _ "${FUNCTION}")
set(namespace "${CMAKE_MATCH_1}")
set(name "${CMAKE_MATCH_2}")
if(NOT name)
  set(name "${FUNCTION}")
endif()

get_filename_component(input_name "${INPUT}" NAME)
set(source "// Generated from ${input_name} at build time; do not edit.\n")
string(APPEND source "#include <cstdint>\n#include <span>\n\n")
if(namespace)
  string(APPEND source "namespace ${namespace} {\n\n")
endif()
string(APPEND source "namespace {\nalignas(16) const uint8_t kBytes[${byte_count}] = {\n    ${bytes}\n};\n} // namespace\n\n")
string(APPEND source "std::span<const uint8_t> ${name}() { return kBytes; }\n")
if(namespace)
  string(APPEND source "\n} // namespace ${namespace}\n")
endif()

# Only a changed file is rewritten, so nothing recompiles without need.
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL source)
  file(WRITE "${OUTPUT}" "${source}")
endif()
