// The skin engine's DLL image, built from skin/engine/ by the mingw cross
// compiler and compiled into the program as bytes.
#pragma once

#include <cstdint>
#include <span>

namespace pelizo::skin {

std::span<const uint8_t> engineImage();

} // namespace pelizo::skin
