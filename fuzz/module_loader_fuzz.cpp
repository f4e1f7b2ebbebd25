// ModuleLoader::load over an arbitrary image: headers, sections, imports and
// relocations of a file we did not write. A refused image is the expected
// answer to almost every input; only a crash, a hang or a bad read is a fault.
#include "skin/module_loader.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pelizo::skin::ModuleLoader loader;
    (void)loader.load(std::span<const uint8_t>(data, size));
    return 0;
}
