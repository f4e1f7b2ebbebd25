// Pictures built to hurt the decoder that reads them: small files whose
// headers promise far more than any poster, or whose data is cut or broken.
#pragma once

#include <cstdint>
#include <string>

namespace pelizo::demo {

enum class HostilePicture {
    ProgressiveJpeg,   // a progressive JPEG of 560 bytes that declares 12000 x 12000 pixels
    HugePng,           // a PNG that declares 30000 x 30000 pixels and holds four lines
    TruncatedJpeg,     // a 16 x 16 JPEG cut in the middle of its scans
    CorruptPng,        // a poster whose image data is overwritten with noise
    ScanBomb,          // a progressive JPEG of 4096 x 2048 pixels with 100,000 scans in 2.5 MB
    IconAroundHugePng, // an icon whose directory says 256 x 256, around a whole PNG of 4090 x 4090
};
constexpr int kHostilePictureKinds = 6;

std::string hostilePicture(HostilePicture kind);

// One of the kinds, chosen by `seed`, so that a grid gets all of them.
std::string hostilePictureFor(uint32_t seed);

// A grey progressive JPEG of width x height pixels whose last scan (an
// end-of-band run over every block, some twenty bytes) is repeated until it
// has `scans` scans. Each scan is a pass of the decoder over every block.
std::string jpegWithScans(uint16_t width, uint16_t height, int scans);

// An icon file (ICO) whose one directory entry says `side` x `side` (256
// when 0) and holds `png`.
std::string iconAround(const std::string& png, int side = 0);

} // namespace pelizo::demo
