// The skin compiler: turns a skin's readable source into the engine's binary
// form (skin/engine/skin_format.h). Runs at build time, and in tests.
//
// Source, UTF-8, "//" starts a comment:
//   password TEXT                 optional; the engine then asks for it
//   colour NAME #rrggbb[aa]
//   metric NAME PIXELS
//   palette ROLE[:GROUP] @NAME    Qt palette roles and groups by name
//   SELECTOR { property: value; ... }
// In values, @NAME is a colour, $NAME a metric in pixels, %NAME a metric as a
// plain number and shade(@NAME, PERCENT) a colour moved towards white (> 0)
// or black (< 0).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelizo::skin {

struct CompiledSkin {
    std::vector<uint8_t> bytes; // empty when the source has an error
    std::string error;          // "line N: ..." for the first error
};

CompiledSkin compileSkin(std::string_view source);

// The FNV-1a hash that the block's checksum and password field use.
uint32_t skinHash(const uint8_t* data, size_t size);

} // namespace pelizo::skin
