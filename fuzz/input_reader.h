// Splits a fuzz input into fields, front to back, in a layout simple enough
// to write seeds by hand (fuzz/seeds.py does): single bytes, little-endian
// 16-bit numbers, pieces prefixed by their length, and the rest. Past the end
// every field reads as zero or empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelizo::fuzzing {

class InputReader {
public:
    InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

    int16_t int16()
    {
        const uint16_t low = byte();
        const uint16_t high = byte();
        return static_cast<int16_t>(low | (high << 8));
    }

    // A piece of up to 255 bytes: its length byte, then the bytes.
    std::string piece() { return take(byte()); }

    // A piece of up to 65535 bytes: a 16-bit length, then the bytes.
    std::string longPiece() { return take(static_cast<uint16_t>(int16())); }

    std::string rest() { return take(size_ - at_); }

private:
    std::string take(size_t wanted)
    {
        const size_t n = wanted < size_ - at_ ? wanted : size_ - at_;
        std::string out(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return out;
    }

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

} // namespace pelizo::fuzzing
