// The skin engine held by the program: the global ModuleLoader that loads the
// engine image at start-up and keeps it until the process ends, and the one
// call the program makes into it, "SkinH_AttachRes".
#pragma once

#include "pe/module_loader.h"
#include "skin/skin_host.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pelizo::skin {

// The global loader; it holds no image until loadSkinEngine.
pe::ModuleLoader& skinEngine();

// Registers the host module the engine imports from, then loads the engine
// image into the global loader (no import resolver). True when loaded.
bool loadSkinEngine();

struct AttachedSkin {
    // The export's answer: 1 when the engine took the skin and committed it.
    uint32_t answer = 0;
    // What the engine committed, when it answered 1; nothing is applied here.
    std::optional<SkinOutput> output;
};

// Calls "SkinH_AttachRes" of the loaded engine with the skin bytes, their
// count, the password (a null pointer when empty) and the three integers, and
// returns its answer with what it committed. Answer 0 without a call when the
// engine holds no such export, and 0 when the call faults.
//
// The engine reads the bytes and the password at 32-bit addresses: they are
// handed to it as copies in low memory, which stay in place for the rest of
// the run (equal skins share one copy), as the engine may keep the pointer.
AttachedSkin attachSkin(std::span<const uint8_t> skin, std::string_view password = {}, uint32_t first = 0,
                        uint32_t second = 0, uint32_t third = 0);

// Between attaches, which come once at start-up and then only when the user
// picks a skin, the emulator the engine runs under gives its memory back
// (some megabytes); the engine's image stays loaded, and the next attach
// opens a new emulator over it, which costs about a millisecond.
void restSkinEngine();

} // namespace pelizo::skin
