// ModuleLoader::load over an arbitrary image: headers, sections, imports and
// relocations of a file we did not write, and the entry point run under the
// emulator. A refused image is the expected answer to most inputs; only a
// crash, a hang or a bad read is a fault. An image that loads also has its
// exports looked up, by name and by ordinal, and is unloaded again, so that
// no image memory is left over for the next input.
#include "pe/guest_call.h"
#include "pe/host_kernel.h"
#include "pe/module_loader.h"
#include "pe/pe_layout.h"
#include "skin/skin_host.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace {

using namespace pelizo::pe;
using namespace pelizo::skin;

// The emulator (unicorn 2.0.1) aborts the whole process when it translates
// a far call or jump through a register, FF /3 or FF /5 with a register
// operand, instead of raising an invalid instruction: a fault of its own,
// not of the loader. And mapping a large image into it takes milliseconds
// (64 MB: about 5 ms, against 0.3 ms for a whole small load). An image
// holding such a byte pair anywhere (the engine image does, in other
// instructions and in data), or larger than a few MB, is therefore loaded as
// a plain executable: its headers, relocations, imports and exports are read
// all the same, but its entry point does not run.
constexpr uint32_t kLargestRunImage = 4 * 1024 * 1024;

// A lookup by name walks the names one after another, so in an image of
// megabytes of zeros it walks millions of empty names: tens of milliseconds
// an input under the sanitizers, with nothing new to reach. Lookups are made
// in images up to this size.
constexpr uint32_t kLargestLookupImage = 64 * 1024;

// An entry point that loops spends the program's whole budget, 60 MB of code
// run (some 20 million instructions); the corpus soon holds many such images,
// and each then costs seconds under the sanitizers. 300 KB (about a hundred
// thousand instructions) reach the same cut, and the entry points of the seed
// images need far less.
const bool kCallBudgetSet = [] {
    setDefaultCallLimits({300'000, CallLimits{}.microseconds});
    return true;
}();

bool runsInEmulatorSafely(std::span<const uint8_t> image)
{
    for (size_t i = 0; i + 1 < image.size(); ++i)
        if (image[i] == 0xFF && ((image[i + 1] & 0xF8) == 0xD8 || (image[i + 1] & 0xF8) == 0xE8))
            return false;
    return ModuleLoader::loadedSize(image).value_or(0) <= kLargestRunImage;
}

std::vector<uint8_t> withoutDllFlag(std::span<const uint8_t> image)
{
    std::vector<uint8_t> copy(image.begin(), image.end());
    const auto nt = format::ByteView(image).u32(format::kLfanewOffset);
    const uint64_t at = nt ? uint64_t{*nt} + format::kCharacteristics + 1 : copy.size();
    if (at < copy.size())
        copy[at] &= static_cast<uint8_t>(~(format::kDllImage >> 8));
    return copy;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The engine's imports ("skinhost.dll") resolve, as they do in the program.
    registerSkinHost();
    std::span<const uint8_t> image(data, size);
    std::vector<uint8_t> plain;
    if (!runsInEmulatorSafely(image)) {
        plain = withoutDllFlag(image);
        image = plain;
    }
    ModuleLoader loader;
    if (!loader.load(image))
        return 0;
    // One lookup by name, one by ordinal: the two walks of the export table.
    if (ModuleLoader::loadedSize(image).value_or(0) <= kLargestLookupImage) {
        (void)loader.procAddress("SkinH_AttachRes");
        (void)loader.procAddress("2");
    }
    (void)loader.entryPoint();
    // An image whose code overwrote its own headers stays loaded, as
    // unload is meant to do; its memory is released here, or such images
    // would fill the low four gigabytes within minutes. An image loaded
    // without its DLL flag is released without unload too: its relocations
    // or imports may have written the flag back into its headers, and
    // unload would then run it after all.
    const uint32_t base = loader.baseAddress();
    if (!plain.empty() || !loader.unload())
        VirtualFree(base, 0, MEM_RELEASE);
    return 0;
}

// The emulator also leaks a little memory of its own at exit (a page's code
// bitmap once guest code has written over translated code). Leaks of ours
// are still reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libunicorn.so\n"; }
