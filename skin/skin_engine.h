// STAND-IN until the image loader is merged: the names by which start-up and
// the menu reach the skin engine. The loader's own header replaces this one.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pelizo::skin {

// Loads the engine image carried in the program.
bool loadSkinEngine();

// Calls the engine's "SkinH_AttachRes" with the skin bytes, the password (a
// null pointer when empty) and the three integers; its 32-bit result.
uint32_t attachSkin(std::span<const uint8_t> skin, const std::string& password = {}, int32_t first = 0,
                    int32_t second = 0, int32_t third = 0);

} // namespace pelizo::skin
