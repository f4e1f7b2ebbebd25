// The check a poster's file passes before any decoder sees it, over arbitrary
// bytes: its format, the size its header declares and a JPEG's scans.
#include "app/poster_file.h"

#include <cstdint>
#include <string_view>

using namespace pelizo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const PosterHeader header = readPosterHeader(bytes);
    const bool within = posterWithinBounds(header, size);
    // Counting stops one beyond the bound; a format not recognised has no
    // size and is never read.
    if (header.scans > kMaxJpegScans + 1 || header.scans < 0)
        __builtin_trap();
    if (header.format == PosterFormat::Unknown && (header.width != 0 || header.height != 0 || within))
        __builtin_trap();
    if (within && (header.width * header.height > kMaxPicturePixels || size > kMaxPosterBytes))
        __builtin_trap();
    return 0;
}
