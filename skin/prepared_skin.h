// Loading the skin engine and its first attach are emulation: milliseconds of
// work that needs no window. A PreparedSkin does both on a thread of its own,
// started at the place of the load, while the program builds its application
// object and main window; the engine's commit comes back with the result, for
// the user-interface thread to apply once it is ready for it.
#pragma once

#include "skin/skin_host.h"

#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <span>

namespace pelizo::skin {

struct PreparedSkinResult {
    bool loaded = false;
    // The engine's answer to the attach: 1 when it committed a skin.
    uint32_t attached = 0;
    // What it committed, if it did.
    std::optional<SkinOutput> output;
    std::chrono::microseconds loading{0};
    std::chrono::microseconds attaching{0};
};

class PreparedSkin {
public:
    // Starts loading the engine into the global loader and attaching `skin`
    // (no password, 0, 0, 0). The skin's bytes must outlive the preparation.
    // Until take() returns, nothing else may attach a skin.
    explicit PreparedSkin(std::span<const uint8_t> skin);
    ~PreparedSkin();
    PreparedSkin(const PreparedSkin&) = delete;
    PreparedSkin& operator=(const PreparedSkin&) = delete;

    // Waits for the preparation; only the first call has the result.
    PreparedSkinResult take();

private:
    std::future<PreparedSkinResult> result_;
};

} // namespace pelizo::skin
