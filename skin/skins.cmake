# The skins: readable sources in skin/skins, compiled at build time by
# pelizo-skinc into constant byte arrays behind skinData(). Also the skin
# engine's C source compiled for this machine, for the decoder's tests.

add_library(pelizo_skin_compiler STATIC skin/skin_compiler.cpp)
target_include_directories(pelizo_skin_compiler PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
pelizo_warnings(pelizo_skin_compiler)

add_executable(pelizo-skinc skin/skinc_main.cpp)
target_link_libraries(pelizo-skinc PRIVATE pelizo_skin_compiler)
pelizo_warnings(pelizo-skinc)

# In the order of the menu 菜单1: "win10皮肤", "win8", "win7", 换肤4 ... 换肤0.
set(PELIZO_SKINS win10 win8 win7 skin4 skin5 skin6 skin7 skin8 skin9 skin0)
set(pelizo_skin_sources "")
foreach(name IN LISTS PELIZO_SKINS)
  list(APPEND pelizo_skin_sources ${CMAKE_CURRENT_SOURCE_DIR}/skin/skins/${name}.skin)
endforeach()
set(pelizo_skin_data_cpp ${CMAKE_CURRENT_BINARY_DIR}/generated/skin_data.cpp)
add_custom_command(
  OUTPUT ${pelizo_skin_data_cpp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND pelizo-skinc ${pelizo_skin_data_cpp} ${pelizo_skin_sources}
  DEPENDS pelizo-skinc ${pelizo_skin_sources} ${CMAKE_CURRENT_SOURCE_DIR}/skin/skins/common.rules
  COMMENT "Compiling the skins"
  VERBATIM)
add_library(pelizo_skin_data STATIC ${pelizo_skin_data_cpp})
target_include_directories(pelizo_skin_data PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

# The engine's decoder as a native library: the same C source as the image.
add_library(pelizo_skin_engine_native STATIC skin/engine/engine.c)
target_include_directories(pelizo_skin_engine_native PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(pelizo_skin_engine_native PRIVATE -Wall -Wextra -ffreestanding)
