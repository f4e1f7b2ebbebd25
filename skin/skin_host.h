// "skinhost.dll": the host module through which the skin engine image applies
// what it decoded. The engine calls, in this order:
//   SkinHost_Begin()                          starts a new skin
//   SkinHost_SetColour(role, rgb)             any number of times
//   SkinHost_AppendStyle(text, length)        any number of times
//   SkinHost_Commit()                         applies it; 1 when applied
// all stdcall. A role is a Qt palette role number in bits 0-7 and its group in
// bits 8-9 (0 every group, 1 active, 2 disabled, 3 inactive); the style text
// is UTF-8, handed over in pieces that Commit joins. Commit keeps what it was
// given as a SkinOutput and accepts it; attachSkin (skin/skin_engine.h) hands
// that to its caller, and applying it is the caller's business.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelizo::skin {

struct SkinOutput {
    // (palette role, 0xRRGGBB) in the order given.
    std::vector<std::pair<uint32_t, uint32_t>> colours;
    std::string styleSheet;
};

// What the engine committed since the last call, if anything; the host
// keeps nothing afterwards.
std::optional<SkinOutput> takeCommittedSkin();

// Registers "skinhost.dll" with the image host (once; later calls do nothing).
void registerSkinHost();

} // namespace pelizo::skin
