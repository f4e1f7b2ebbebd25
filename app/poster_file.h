// What a poster's file may be, told from its bytes before any decoder sees
// them: one of the formats posters come in, the size of the picture that
// format's decoder would make, and for a JPEG how many scans it would run.
// Decoders cannot be interrupted, and each of these multiplies what one
// costs: a file beyond the bounds below is refused unread, so that no poster
// holds a decoder for long or makes it take much memory.
#pragma once

#include "net/download.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pelizo {

// The largest picture read at all: far above any poster, far below what a
// decoder could be made to hold (a progressive JPEG keeps six bytes a pixel
// whatever size it is asked to scale to).
constexpr int kMaxPictureSide = 8192;
constexpr std::int64_t kMaxPicturePixels = 4096 * 2048;

// A progressive JPEG has about ten scans (a baseline one, one to three), and
// each scan is a pass over every block of the picture: a file of tiny scans
// repeated thousands of times kept a decoder busy for a minute.
constexpr int kMaxJpegScans = 32;

enum class PosterFormat { Unknown, Jpeg, Png, Gif, Bmp, Webp };

struct PosterHeader {
    PosterFormat format = PosterFormat::Unknown;
    // The picture as the format's decoder will make it; 0 x 0 when the
    // header holds no size.
    std::int64_t width = 0;
    std::int64_t height = 0;
    // JPEG: the start-of-scan markers before the end of the picture, counted
    // up to one beyond kMaxJpegScans.
    int scans = 0;
};

// The format the first bytes announce and what its header declares. Any
// other format (an icon whose directory names one size while the picture
// inside is another, TIFF, text) is Unknown.
PosterHeader readPosterHeader(std::string_view bytes);

// Whether a poster of `byteCount` bytes with this header may be decoded: a
// known format, a size within the bounds above and no more than
// kMaxJpegScans scans, in at most kMaxPosterBytes.
bool posterWithinBounds(const PosterHeader& header, std::size_t byteCount);

} // namespace pelizo
