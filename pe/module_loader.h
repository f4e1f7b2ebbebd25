// ModuleLoader: loads a 32-bit Windows DLL image (PE/COFF) from memory into
// the image host's low memory, and finds its exports.
//
// The object holds one field, the address of its image. Destroying it leaves
// the image loaded; a copy refers to the same image (there is no reference
// count), so whichever copy unloads it, the others must not use it further.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pelizo::pe {

// Asked first for every imported routine: (DLL name, routine name or, for an
// import by ordinal, the ordinal in decimal, the value given to load). The
// routine's address, or 0 to fall back on the host's GetProcAddress.
using ImportResolver =
    std::function<uint32_t(std::string_view dllName, std::string_view routine, uint32_t resolverValue)>;

class ModuleLoader {
public:
    ModuleLoader() = default;
    ~ModuleLoader() = default;                              // does not unload
    ModuleLoader(const ModuleLoader&) = default;            // shares the image
    ModuleLoader& operator=(const ModuleLoader&) = default; // shares the image; the old one stays loaded

    // True when an image is now loaded. A held image is unloaded first.
    bool load(std::span<const uint8_t> image, const ImportResolver& importResolver = {}, uint32_t resolverValue = 0);
    // True when the object holds no image afterwards.
    bool unload();
    // The export's address, or 0. A name that is exactly the decimal form of
    // a 32-bit integer ("1", not "01") asks for that ordinal.
    uint32_t procAddress(std::string_view name) const;
    // Image address plus AddressOfEntryPoint; 0 when no image is held.
    uint32_t entryPoint() const;
    uint32_t baseAddress() const { return moduleBase; }

    // The bytes the image takes once loaded (its image size, grown to cover
    // every section); none for an image that load refuses on its headers.
    static std::optional<uint32_t> loadedSize(std::span<const uint8_t> image);

private:
    uint32_t moduleBase = 0;
};

} // namespace pelizo::pe
