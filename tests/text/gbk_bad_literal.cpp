// Literals that must not compile: tests/CMakeLists.txt builds this once per
// case, with BAD_CASE set, and expects the compiler's refusal.
#include "text/gbk_literal.h"

using namespace pelizo;

#if BAD_CASE == 1
constexpr auto bad = u8"好的😀"_gbk; // U+1F600: beyond the basic plane, which is all code page 936 has
#elif BAD_CASE == 2
constexpr auto bad = u8"ÿ"_gbk; // U+00FF: in Latin-1 but not in code page 936
#elif BAD_CASE == 3
constexpr auto bad = u8"列表\xE5\x8A"_gbk; // a character cut short
#elif BAD_CASE == 4
constexpr auto bad = u8"\xC0\xAF"_gbk; // "/" written overlong
#elif BAD_CASE == 5
constexpr auto bad = u8"\xED\xA0\x80"_gbk; // a surrogate
#elif BAD_CASE == 6
constexpr auto bad = "失败"_gbk; // no u8: its bytes would depend on the execution charset
#elif BAD_CASE == 7
constexpr auto bad = gbk<u8"€ and ₩">(); // U+20A9 has no code page 936 form either
#endif

int badLiteralSize() { return static_cast<int>(bad.size()); }
