// Pictures built to hurt the decoder that reads them: small files whose
// headers promise far more than any poster, or whose data is cut or broken.
#pragma once

#include <cstdint>
#include <string>

namespace pelizo::demo {

enum class HostilePicture {
    ProgressiveJpeg, // a progressive JPEG of 560 bytes that declares 12000 x 12000 pixels
    HugePng,         // a PNG that declares 30000 x 30000 pixels and holds four lines
    TruncatedJpeg,   // a 16 x 16 JPEG cut in the middle of its scans
    CorruptPng,      // a poster whose image data is overwritten with noise
};

std::string hostilePicture(HostilePicture kind);

// One of the four, chosen by `seed`, so that a grid gets all of them.
std::string hostilePictureFor(uint32_t seed);

} // namespace pelizo::demo
