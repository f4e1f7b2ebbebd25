// A PE32 file held as bytes, for tests that read or patch one field of an
// image: header fields, sections, directories and the file offset of an
// address relative to the image.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace pelizo::test_images {

struct PeFile {
    std::vector<uint8_t> bytes;

    explicit PeFile(std::span<const uint8_t> image) : bytes(image.begin(), image.end()) {}

    uint32_t u32(uint64_t offset) const
    {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + offset, 4);
        return v;
    }
    uint16_t u16(uint64_t offset) const
    {
        uint16_t v = 0;
        std::memcpy(&v, bytes.data() + offset, 2);
        return v;
    }
    void set32(uint64_t offset, uint32_t v) { std::memcpy(bytes.data() + offset, &v, 4); }
    void set16(uint64_t offset, uint16_t v) { std::memcpy(bytes.data() + offset, &v, 2); }

    uint32_t nt() const { return u32(0x3C); }
    uint16_t sectionCount() const { return u16(nt() + 6); }
    uint32_t imageBase() const { return u32(nt() + 52); }
    uint32_t imageSize() const { return u32(nt() + 80); }
    uint32_t section(unsigned i) const { return nt() + 248 + 40 * i; }  // header offset
    uint32_t directory(unsigned i) const { return nt() + 120 + 8 * i; } // entry offset
    uint32_t directoryAddress(unsigned i) const { return u32(directory(i)); }

    // The file offset of the byte at rva, or 0 when no section's raw data holds it.
    uint32_t offset(uint32_t rva) const
    {
        for (unsigned i = 0; i < sectionCount(); ++i) {
            const uint32_t va = u32(section(i) + 12);
            const uint32_t raw = u32(section(i) + 16);
            if (rva >= va && rva < va + raw)
                return u32(section(i) + 20) + (rva - va);
        }
        return 0;
    }

    // Every HIGHLOW location the image's own relocation table lists.
    std::vector<uint32_t> highLowLocations() const
    {
        std::vector<uint32_t> out;
        const uint32_t start = offset(directoryAddress(5));
        const uint32_t end = start + u32(directory(5) + 4);
        for (uint32_t block = start; start && block + 8 <= end;) {
            const uint32_t page = u32(block);
            const uint32_t size = u32(block + 4);
            if (page == 0 || size < 8)
                break;
            for (uint32_t e = block + 8; e + 2 <= block + size; e += 2) {
                if ((u16(e) >> 12) == 3)
                    out.push_back(page + (u16(e) & 0x0FFF));
            }
            block += size;
        }
        return out;
    }
};

// The test images (tests/skin/images/probe.c): probe accepts the attach,
// refuse refuses it, runaway never returns from its entry point.
std::span<const uint8_t> probeImage();
std::span<const uint8_t> refuseImage();
std::span<const uint8_t> runawayImage();

} // namespace pelizo::test_images
