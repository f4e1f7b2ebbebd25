// Code page 936 exactly as iconv reads and writes it, tabulated when the
// program is built (text/cp936_table_gen.cpp asks the build machine's iconv),
// so no process pays for asking it again.
#pragma once

#include <cstdint>

namespace pelizo::cp936 {

inline constexpr uint32_t kBad = 0xFFFFFFFF;
inline constexpr uint32_t kLead = 0xFFFFFFFE;

// What each single byte is: its code point, kLead (the first of a pair) or kBad.
extern const uint32_t kSingle[256];
// (lead - 0x80) * 256 + trail -> the pair's code point; 0 when the pair is no character.
extern const uint16_t kPairs[128 * 256];
// Code point of the basic plane -> its byte (< 0x100) or its pair (lead << 8 | trail); 0 = none.
extern const uint16_t kEncoded[0x10000];
// Whether every byte below 0x80 stands for itself.
extern const bool kAsciiIsItself;

} // namespace pelizo::cp936
