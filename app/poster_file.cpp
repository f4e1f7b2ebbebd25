/*
 * Reads just enough of a poster's bytes to name its format and its picture size, and for JPEG its
 * number of scans, without decoding anything. readPosterHeader matches the leading signature and
 * hands the bytes to one format reader, which fills a PosterHeader. posterWithinBounds then
 * compares that header and the byte count with the limits. Every read goes through byteAt or
 * slice, which give 0 or a shorter view past the end, so a truncated file yields a zero or partial
 * size rather than a read out of range.
 */
#include "app/poster_file.h"

#include <algorithm>
#include <cstring>

namespace pelizo {
namespace {

std::uint32_t byteAt(std::string_view bytes, std::size_t at)
{
    // Bytes past the end read as 0, so a size field cut short by the end of the file reads
    // smaller, or as 0.
    return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0u;
}

std::uint32_t bigEndian16(std::string_view b, std::size_t at) { return byteAt(b, at) << 8 | byteAt(b, at + 1); }

std::uint32_t bigEndian32(std::string_view b, std::size_t at)
{
    // Example: the bytes 00 00 01 E0 read as 480.
    return bigEndian16(b, at) << 16 | bigEndian16(b, at + 2);
}

std::uint32_t littleEndian16(std::string_view b, std::size_t at) { return byteAt(b, at) | byteAt(b, at + 1) << 8; }

std::uint32_t littleEndian24(std::string_view b, std::size_t at)
{
    return littleEndian16(b, at) | byteAt(b, at + 2) << 16;
}

std::uint32_t littleEndian32(std::string_view b, std::size_t at)
{
    return littleEndian16(b, at) | littleEndian16(b, at + 2) << 16;
}

// The `count` bytes at `at`, or fewer where the file ends (never an exception).
std::string_view slice(std::string_view bytes, std::size_t at, std::size_t count)
{
    // substr clamps `count` at the end, so a slice reaching beyond the file is simply shorter.
    return at < bytes.size() ? bytes.substr(at, count) : std::string_view();
}

bool startsWith(std::string_view bytes, std::string_view prefix) { return slice(bytes, 0, prefix.size()) == prefix; }

// The markers as libjpeg reads them: segments by their length, and after a
// start of scan its entropy-coded data up to the next marker (0xFF followed
// by anything but a stuffed zero, a restart marker or another 0xFF). The
// picture ends at the first end-of-image marker; the size is the first
// frame header's (a second one is an error to the decoder).
void readJpeg(std::string_view b, PosterHeader& header)
{
    // Reading starts after the two bytes of the start marker that the signature check matched.
    std::size_t at = 2;
    bool frameSeen = false;
    while (at + 1 < b.size()) {
        if (byteAt(b, at) != 0xFF) { // bytes between segments, skipped as the decoder skips them
            ++at;
            continue;
        }
        const std::uint32_t marker = byteAt(b, at + 1);
        // These marker bytes carry no length. After 0xFF the reader moves on by one, so the next
        // byte is tried as the marker's second byte; after the others it moves on by two.
        if (marker == 0xFF || marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (marker == 0xD9)
            return;
        const std::uint32_t length = bigEndian16(b, at + 2);
        // A length below 2 cannot cover its own length field, so reading stops there and keeps any
        // size already read.
        if (length < 2)
            return;
        // Markers 0xC0 to 0xCF, less the three excluded, are frame headers. In a frame header the
        // height comes before the width, at offsets 5 and 7 from the marker.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && !frameSeen) {
            frameSeen = true;
            header.height = bigEndian16(b, at + 5);
            header.width = bigEndian16(b, at + 7);
        }
        // The length counts its own two bytes but not the marker's two, hence 2 + length.
        at += 2 + length;
        if (marker != 0xDA)
            continue;
        // Counting stops one past the limit, which is enough for posterWithinBounds to refuse the
        // file.
        if (++header.scans > kMaxJpegScans)
            return;
        // The scan's data: to the next 0xFF that starts a marker.
        while (at + 1 < b.size()) {
            // The search leaves out the last byte, because a 0xFF there has no byte after it to
            // make a marker.
            const void* ff = std::memchr(b.data() + at, 0xFF, b.size() - at - 1);
            if (!ff) {
                at = b.size();
                break;
            }
            at = static_cast<std::size_t>(static_cast<const char*>(ff) - b.data());
            const std::uint32_t next = byteAt(b, at + 1);
            // A 0xFF followed by a zero or a restart marker is part of the scan data. A run of
            // 0xFF is stepped over one byte at a time, so that the last one pairs with the marker
            // byte.
            if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7))
                break;
            at += next == 0xFF ? 1 : 2;
        }
    }
}

void readPng(std::string_view b, PosterHeader& header)
{
    if (slice(b, 12, 4) != "IHDR")
        return;
    // The first chunk's type is at byte 12, and the width and height follow at bytes 16 and 20.
    header.width = bigEndian32(b, 16);
    header.height = bigEndian32(b, 20);
}

// The logical screen, widened to the first image when that reaches beyond it.
void readGif(std::string_view b, PosterHeader& header)
{
    header.width = littleEndian16(b, 6);
    header.height = littleEndian16(b, 8);
    const std::uint32_t packed = byteAt(b, 10);
    // A colour table follows the 13-byte header when the packed byte's top bit is set, and it
    // takes 3 << (n + 1) bytes for its low three bits n; n = 7 gives 768 bytes.
    std::size_t at = 13 + ((packed & 0x80) ? 3u << ((packed & 7) + 1) : 0u);
    while (at < b.size()) {
        const std::uint32_t block = byteAt(b, at);
        if (block == 0x2C) {
            // The first image's left plus width, and top plus height, widen the screen when they
            // are larger. For example, left 10 and width 500 on a screen 400 wide give 510.
            header.width = std::max<std::int64_t>(header.width, littleEndian16(b, at + 1) + littleEndian16(b, at + 5));
            header.height = std::max<std::int64_t>(header.height,
                                                   littleEndian16(b, at + 3) + littleEndian16(b, at + 7));
            return;
        }
        if (block != 0x21)
            return;
        at += 2; // the extension's label
        // An extension is a chain of sub-blocks, each led by its length byte, that ends in a
        // zero-length one; the increment after the loop steps over that one.
        while (at < b.size() && byteAt(b, at) != 0)
            at += 1 + byteAt(b, at);
        ++at;
    }
}

void readBmp(std::string_view b, PosterHeader& header)
{
    const std::uint32_t infoSize = littleEndian32(b, 14);
    // An info header of 12 bytes holds 16-bit sizes, and the larger ones hold signed 32-bit sizes.
    if (infoSize == 12) {
        header.width = littleEndian16(b, 18);
        header.height = littleEndian16(b, 20);
        return;
    }
    const auto width = static_cast<std::int32_t>(littleEndian32(b, 18));
    const auto height = static_cast<std::int32_t>(littleEndian32(b, 22));
    header.width = width;
    // A negative height marks rows stored top first, and the picture is as tall as its absolute
    // value.
    header.height = height < 0 ? -std::int64_t{height} : height; // rows from the top
}

void readWebp(std::string_view b, PosterHeader& header)
{
    const std::string_view chunk = slice(b, 12, 4);
    if (chunk == "VP8X") {
        // These fields store the size minus one in 24 bits, so a stored 0 means one pixel.
        header.width = littleEndian24(b, 24) + 1;
        header.height = littleEndian24(b, 27) + 1;
    } else if (chunk == "VP8L" && byteAt(b, 20) == 0x2F) {
        const std::uint32_t bits = littleEndian32(b, 21);
        // The two 14-bit fields, at bit 0 and at bit 14, hold the width and the height minus one.
        header.width = (bits & 0x3FFF) + 1;
        header.height = ((bits >> 14) & 0x3FFF) + 1;
    } else if (chunk == "VP8 " && slice(b, 23, 3) == "\x9d\x01\x2a") {
        // The top two bits of each 16-bit field are not part of the size, so they are masked away.
        header.width = littleEndian16(b, 26) & 0x3FFF;
        header.height = littleEndian16(b, 28) & 0x3FFF;
    }
}

} // namespace

PosterHeader readPosterHeader(std::string_view bytes)
{
    PosterHeader header;
    if (startsWith(bytes, "\xff\xd8\xff")) {
        header.format = PosterFormat::Jpeg;
        readJpeg(bytes, header);
    } else if (startsWith(bytes, "\x89PNG\r\n\x1a\n")) {
        header.format = PosterFormat::Png;
        readPng(bytes, header);
    } else if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) {
        header.format = PosterFormat::Gif;
        readGif(bytes, header);
    } else if (startsWith(bytes, "BM")) {
        header.format = PosterFormat::Bmp;
        readBmp(bytes, header);
    } else if (startsWith(bytes, "RIFF") && slice(bytes, 8, 4) == "WEBP") {
        header.format = PosterFormat::Webp;
        readWebp(bytes, header);
    }
    return header;
}

bool posterWithinBounds(const PosterHeader& header, std::size_t byteCount)
{
    // Width and height are 64-bit, so their product cannot overflow once each is held to
    // kMaxPictureSide. A header with no size (0 x 0) fails the checks for positive values.
    return header.format != PosterFormat::Unknown && byteCount <= kMaxPosterBytes && header.width > 0
        && header.height > 0 && header.width <= kMaxPictureSide && header.height <= kMaxPictureSide
        && header.width * header.height <= kMaxPicturePixels && header.scans <= kMaxJpegScans;
}

} // namespace pelizo
