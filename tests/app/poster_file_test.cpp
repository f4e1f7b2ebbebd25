// What a poster's file may be, read from its header before any decoder.
#include "app/poster_file.h"
#include "demo/hostile_pictures.h"
#include "demo/png_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelizo {
namespace {

std::string littleEndian(uint32_t value, int bytes)
{
    // Least significant byte first: littleEndian(300, 2) gives the bytes 0x2C then 0x01.
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// A GIF of `screen` x `screen` whose first image is `width` x `height` at
// (left, 0), after a global colour table and a graphic control extension.
std::string gif(uint32_t screen, uint32_t left, uint32_t width, uint32_t height)
{
    // The image's left edge and width are written separately, so the tests can place an image that
    // reaches past the screen: left 4000 plus width 5000 gives the 9000 expected below on a
    // one-pixel screen.
    return "GIF89a" + littleEndian(screen, 2) + littleEndian(screen, 2) + std::string("\x80\x00\x00", 3)
         + std::string(6, '\0') + std::string("\x21\xf9\x04\x01\x00\x00\x00\x00", 8) + "\x2c" + littleEndian(left, 2)
         + littleEndian(0, 2) + littleEndian(width, 2) + littleEndian(height, 2)
         + std::string("\x00\x02\x02\x44\x01\x00;", 8);
}

std::string bmp(int32_t width, int32_t height)
{
    // "BM", 12 bytes of zeros, a 40 written in four bytes, then width and height as 32-bit values;
    // a negative height cast to uint32_t keeps its two's-complement bytes, so bmp(2, -3) stores
    // -3.
    return "BM" + std::string(12, '\0') + littleEndian(40, 4) + littleEndian(static_cast<uint32_t>(width), 4)
         + littleEndian(static_cast<uint32_t>(height), 4) + std::string(28, '\0');
}

std::string webp(const std::string& chunk, const std::string& data)
{
    // The RIFF size counts "WEBP", the chunk name, its four-byte length and the data: 12 +
    // data.size(), e.g. 22 for ten bytes of data.
    return "RIFF" + littleEndian(static_cast<uint32_t>(12 + data.size()), 4) + "WEBP" + chunk
         + littleEndian(static_cast<uint32_t>(data.size()), 4) + data;
}

// A JPEG whose APP1 segment (where a camera puts its thumbnail, a JPEG of its
// own) holds start-of-scan markers: data to the decoder, not scans.
std::string jpegWithThumbnail(int scans)
{
    // The scan count of the demo JPEG itself is what the test expects back, independent of the
    // markers inside the APP1 segment.
    const std::string jpeg = demo::jpegWithScans(64, 64, scans);
    std::string app1 = "Exif";
    for (int i = 0; i < 50; ++i)
        app1 += std::string("\xff\xda\x00\x08", 4);
    // The segment length counts its own two length bytes: "Exif" (4) plus 50 four-byte copies
    // (200) plus 2 gives 206.
    const size_t length = app1.size() + 2;
    // The segment goes right after the JPEG's first two bytes, ahead of the rest of the demo
    // picture.
    return jpeg.substr(0, 2) + "\xff\xe1" + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + app1
         + jpeg.substr(2);
}

// One expectation per picture: the format, width and height readPosterHeader should report, and
// whether posterWithinBounds accepts it at its own byte size.
struct Case {
    const char* name;
    std::string bytes;
    PosterFormat format;
    int64_t width;
    int64_t height;
    bool within;
};

TEST(PosterFile, FormatSizeAndBoundsFromTheHeader)
{
    // Sizes come from the header alone: a picture may declare 12000 x 12000 without the bytes to
    // fill it and still be reported at that size, then refused. The VP8X and VP8L cases store one
    // less than each side, 299 and 399, and are expected back as 300 and 400; a BMP height of -3
    // is reported as 3 while a width of -2 stays -2 and is refused.
    const std::vector<Case> cases = {
        {"demo poster", demo::posterPng(3), PosterFormat::Png, 150, 210, true},
        {"progressive jpeg, ten scans", demo::jpegWithScans(320, 448, 10), PosterFormat::Jpeg, 320, 448, true},
        {"jpeg at the bounds", demo::jpegWithScans(4096, 2048, kMaxJpegScans), PosterFormat::Jpeg, 4096, 2048, true},
        {"jpeg with a scan too many", demo::jpegWithScans(16, 16, kMaxJpegScans + 1), PosterFormat::Jpeg, 16, 16,
         false},
        {"scan bomb", demo::hostilePicture(demo::HostilePicture::ScanBomb), PosterFormat::Jpeg, 4096, 2048, false},
        {"jpeg whose thumbnail holds markers", jpegWithThumbnail(10), PosterFormat::Jpeg, 64, 64, true},
        {"jpeg declaring 12000 x 12000", demo::hostilePicture(demo::HostilePicture::ProgressiveJpeg),
         PosterFormat::Jpeg, 12000, 12000, false},
        {"png declaring 30000 x 30000", demo::hostilePicture(demo::HostilePicture::HugePng), PosterFormat::Png, 30000,
         30000, false},
        {"png wider than any poster", demo::oversizedPng(8193, 1), PosterFormat::Png, 8193, 1, false},
        // An icon's directory says 256 x 256; the PNG inside is 4090 x 4090.
        {"icon around a huge png", demo::hostilePicture(demo::HostilePicture::IconAroundHugePng), PosterFormat::Unknown,
         0, 0, false},
        {"gif", gif(1, 0, 1, 1), PosterFormat::Gif, 1, 1, true},
        {"gif whose image reaches beyond its screen", gif(1, 4000, 5000, 5000), PosterFormat::Gif, 9000, 5000, false},
        {"bmp, rows from the top", bmp(2, -3), PosterFormat::Bmp, 2, 3, true},
        {"bmp of negative width", bmp(-2, 3), PosterFormat::Bmp, -2, 3, false},
        {"webp, extended", webp("VP8X", std::string(4, '\0') + littleEndian(299, 3) + littleEndian(399, 3)),
         PosterFormat::Webp, 300, 400, true},
        {"webp, lossless", webp("VP8L", "\x2f" + littleEndian(299 | 399u << 14, 4)), PosterFormat::Webp, 300, 400,
         true},
        {"webp, lossy",
         webp("VP8 ", std::string(3, '\0') + "\x9d\x01\x2a" + littleEndian(300, 2) + littleEndian(400, 2)),
         PosterFormat::Webp, 300, 400, true},
        {"text", "<html>not a picture</html>", PosterFormat::Unknown, 0, 0, false},
        {"empty", "", PosterFormat::Unknown, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the header is read; no picture is decoded here.
        const PosterHeader header = readPosterHeader(c.bytes);
        EXPECT_EQ(header.format, c.format);
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, c.height);
        // The byte count is passed separately, so the same header is judged against the size of
        // the file it came from.
        EXPECT_EQ(posterWithinBounds(header, c.bytes.size()), c.within);
    }
}

TEST(PosterFile, ScansAreCountedToTheEndOfThePicture)
{
    // Ten scans written, ten counted.
    EXPECT_EQ(readPosterHeader(demo::jpegWithScans(16, 16, 10)).scans, 10);
    // Counting stops one beyond the bound, however many follow.
    EXPECT_EQ(readPosterHeader(demo::hostilePicture(demo::HostilePicture::ScanBomb)).scans, kMaxJpegScans + 1);
    // What follows the end of the picture is not read.
    const std::string two = demo::jpegWithScans(16, 16, 2);
    // The second picture loses its first two bytes and is glued on after the first; counting ends
    // with the first picture, so 2 comes back, not 42.
    EXPECT_EQ(readPosterHeader(two + demo::jpegWithScans(16, 16, 40).substr(2)).scans, 2);
}

TEST(PosterFile, ALargerFileIsRefusedAndAHeaderCutShortHasNoSize)
{
    const PosterHeader poster = readPosterHeader(demo::posterPng(3));
    // The byte limit is inclusive: kMaxPosterBytes passes, one more fails.
    EXPECT_TRUE(posterWithinBounds(poster, kMaxPosterBytes));
    EXPECT_FALSE(posterWithinBounds(poster, kMaxPosterBytes + 1));
    for (const std::string& signature :
         {std::string("\xff\xd8\xff"), std::string("\x89PNG\r\n\x1a\n"), std::string("GIF89a"), std::string("BM"),
          std::string("RIFF\0\0\0\0WEBP", 12)}) {
        SCOPED_TRACE(signature);
        const PosterHeader header = readPosterHeader(signature);
        EXPECT_NE(header.format, PosterFormat::Unknown);
        // A bare signature is enough to tell the format but gives no size, so it is never within
        // bounds.
        EXPECT_FALSE(posterWithinBounds(header, signature.size()));
    }
}

} // namespace
} // namespace pelizo
