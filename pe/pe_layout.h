// The PE/COFF structures a 32-bit DLL image is read through: field offsets
// and a bounded little-endian reader. Every read names its offset; one that
// does not lie wholly inside the bytes gives no value.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

namespace pelizo::pe::format {

// DOS header
constexpr uint32_t kDosHeaderSize = 64;
constexpr uint32_t kMagicOffset = 0x00;  // e_magic
constexpr uint32_t kLfanewOffset = 0x3C; // e_lfanew (signed)
constexpr uint16_t kDosMagic = 0x5A4D;   // "MZ"

// 32-bit NT headers, relative to e_lfanew
constexpr uint32_t kNtHeadersSize = 248;    // signature, file header, 224-byte optional header
constexpr uint32_t kSignature = 0x00004550; // "PE\0\0"
constexpr uint32_t kNumberOfSections = 6;
constexpr uint32_t kCharacteristics = 22;
constexpr uint32_t kAddressOfEntryPoint = 40;
constexpr uint32_t kImageBase = 52;
constexpr uint32_t kSectionAlignment = 56;
constexpr uint32_t kSizeOfImage = 80;
constexpr uint32_t kDataDirectory = 120; // 8 bytes an entry: address, size

constexpr uint16_t kExecutableImage = 0x0002;
constexpr uint16_t kDllImage = 0x2000;

constexpr uint32_t kExportDirectory = 0;
constexpr uint32_t kImportDirectory = 1;
constexpr uint32_t kRelocationDirectory = 5;

// Section header, 40 bytes each, right after the NT headers
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kVirtualSize = 8;
constexpr uint32_t kVirtualAddress = 12;
constexpr uint32_t kSizeOfRawData = 16;
constexpr uint32_t kPointerToRawData = 20;

// Base relocation block
constexpr uint32_t kRelocationBlockHeader = 8; // page address, block size
constexpr unsigned kRelocHighLow = 3;

// Import descriptor
constexpr uint32_t kImportDescriptorSize = 20;
constexpr uint32_t kImportName = 12;
constexpr uint32_t kImportFirstThunk = 16;
constexpr uint32_t kOrdinalFlag = 0x80000000;

// Export directory
constexpr uint32_t kExportDirectorySize = 40;
constexpr uint32_t kExportBase = 16;
constexpr uint32_t kNumberOfFunctions = 20;
constexpr uint32_t kNumberOfNames = 24;
constexpr uint32_t kAddressOfFunctions = 28;
constexpr uint32_t kAddressOfNames = 32;
constexpr uint32_t kAddressOfNameOrdinals = 36;

// Bounded reads over a byte range. Offsets are 64-bit so that an offset plus
// a size taken from the image never wraps.
class ByteView {
public:
    ByteView() = default;
    explicit ByteView(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    ByteView(uint8_t* data, size_t size) : bytes_(data, size) {}

    uint64_t size() const { return bytes_.size(); }
    bool holds(uint64_t offset, uint64_t count) const
    {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }
    const uint8_t* at(uint64_t offset, uint64_t count) const
    {
        return holds(offset, count) ? bytes_.data() + offset : nullptr;
    }

    std::optional<uint16_t> u16(uint64_t offset) const { return read<uint16_t>(offset); }
    std::optional<uint32_t> u32(uint64_t offset) const { return read<uint32_t>(offset); }

    // The zero-terminated text at offset, without its terminator; none when
    // the terminator does not lie inside the bytes.
    std::optional<std::string_view> text(uint64_t offset) const
    {
        if (offset >= bytes_.size())
            return std::nullopt;
        const auto* start = reinterpret_cast<const char*>(bytes_.data() + offset);
        const void* end = std::memchr(start, 0, bytes_.size() - offset);
        if (!end)
            return std::nullopt;
        return std::string_view(start, static_cast<const char*>(end) - start);
    }

private:
    template <typename T>
    std::optional<T> read(uint64_t offset) const
    {
        const uint8_t* p = at(offset, sizeof(T));
        if (!p)
            return std::nullopt;
        T value;
        std::memcpy(&value, p, sizeof(T)); // x86-64 is little-endian, as PE is
        return value;
    }

    std::span<const uint8_t> bytes_;
};

} // namespace pelizo::pe::format
