// "skinhost.dll": the host module through which the skin engine image applies
// what it decoded. The engine calls, in this order:
//   SkinHost_Begin()                          starts a new skin
//   SkinHost_SetColour(role, rgb)             any number of times
//   SkinHost_AppendStyle(text, length)        any number of times
//   SkinHost_Commit()                         applies it; 1 when applied
// all stdcall. A role is a Qt palette role number in bits 0-7 and its group in
// bits 8-9 (0 every group, 1 active, 2 disabled, 3 inactive); the style text
// is UTF-8, handed over in pieces that Commit joins. What Commit hands on is
// a SkinOutput; the window layer installs the applier that turns it into the
// application's palette and style sheet. Without an applier (the command-line
// tool, core tests) Commit accepts the skin and applies nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pelizo::skin {

struct SkinOutput {
    // (palette role, 0xRRGGBB) in the order given.
    std::vector<std::pair<uint32_t, uint32_t>> colours;
    std::string styleSheet;
};

using SkinApplier = std::function<bool(const SkinOutput&)>;
void setSkinApplier(SkinApplier applier);

// Registers "skinhost.dll" with the image host (once; later calls do nothing).
void registerSkinHost();

} // namespace pelizo::skin
