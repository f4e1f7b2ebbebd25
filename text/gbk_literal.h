// Code page 936 text written as UTF-8 in the source:
//
//     detail.director = firstLinkText(block, u8"导演："_gbk);
//
// The literal is converted while compiling, exactly as iconv converts it (the
// table comes from the build machine's iconv), so no compiler flag decides the
// bytes. A literal that is not UTF-8, or holds a character code page 936
// cannot write, does not compile.
//
// The result is a std::string_view over bytes with static storage, followed by
// a NUL that size() leaves out, so data() can go to C interfaces. Embedded NULs
// (u8"a\0b") are kept and counted.
//
// Two clang 14 faults shape this. It crashes generating code for a consteval
// call that returns a class with a base (llvm/llvm-project#53795), so the
// result is a plain std::string_view rather than a class derived from it with
// a c_str(). And it crashes whenever it prints a _gbk expression (clangd#1269),
// which it does while trying to evaluate a call that holds a temporary made
// from one, as in std::string{u8"…"_gbk}; so the literal is a reference to a
// constant string_view, never a temporary. It still prints the expression for
// a failing static_assert, so write gbk<u8"…">() in static_asserts. And it
// prints a whole braced list that holds one when a constant evaluation it only
// tries fails in a call given that list. It tries the initializer of every
// variable of a type with a constexpr destructor (std::string, std::vector),
// so a vector initialized from such a list, or a static initialized by a
// lambda that passes one to a function, crashes it: fill the vector from an
// array or name the text first, and initialize the static from an ordinary
// function.
//
// Only u8 literals are taken: a plain literal's bytes depend on the compiler's
// execution charset, and where that is GB18030 many GBK pairs are also valid
// UTF-8 ("小" is D0 A1, which reads as U+0421), so they would pass as other
// text.
#pragma once

#include <cstddef>
#include <string_view>

#include "gbk_encode_table.h"

namespace pelizo {

// A string literal as a template argument. Any character type is taken, so a
// literal without u8 gets a clear refusal rather than "no matching operator".
template <typename Char, std::size_t N>
struct SourceLiteral {
    Char text[N];

    constexpr SourceLiteral(const Char (&literal)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            text[i] = literal[i];
    }
};

namespace gbk_detail {

// Code page 936 bytes of a code point (a zero lead byte means one byte), or -1.
constexpr int codeOf(char32_t codePoint)
{
    using namespace gbk_encode;
    if (codePoint > 0xFFFF || codePoint < kRunFirst[0])
        return -1;
    std::size_t low = 0, high = kRunCount; // the run is in [low, high)
    while (high - low > 1) {
        const std::size_t middle = (low + high) / 2;
        if (kRunFirst[middle] <= codePoint)
            low = middle;
        else
            high = middle;
    }
    const std::size_t offset = codePoint - kRunFirst[low];
    if (offset >= static_cast<std::size_t>(kRunStart[low + 1] - kRunStart[low]))
        return -1;
    const std::size_t at = 2 * (kRunStart[low] + offset);
    return static_cast<unsigned char>(kCodes[at]) << 8 | static_cast<unsigned char>(kCodes[at + 1]);
}

enum class Fault { None, NotUtf8, NoCodePage936Form };

// Code page 936 never takes more bytes than UTF-8 for the same text (the table
// generator makes sure), so the N units of the literal are room enough, and
// the bytes past size stay zero: one of them is the NUL.
template <std::size_t N>
struct Encoding {
    char bytes[N]{};
    std::size_t size = 0;
    Fault fault = Fault::None;
    std::size_t faultAt = 0; // byte of the literal where the bad character starts
    char32_t faultCodePoint = 0;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
template <std::size_t N>
constexpr Encoding<N> encode(const char8_t (&utf8)[N])
{
    Encoding<N> result;
    const std::size_t length = N - 1; // the literal's own terminator
    std::size_t i = 0;
    while (i < length) {
        const unsigned lead = utf8[i];
        std::size_t count = 0; // continuation bytes
        char32_t codePoint = 0;
        unsigned low = 0x80, high = 0xBF; // allowed range of the first continuation byte
        bool wellFormed = true;
        if (lead < 0x80) {
            codePoint = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            count = 1;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            count = 2;
            codePoint = lead & 0x0F;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            count = 3;
            codePoint = lead & 0x07;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            wellFormed = false;
        }
        if (i + count >= length)
            wellFormed = false;
        for (std::size_t k = 1; wellFormed && k <= count; ++k) {
            const unsigned byte = utf8[i + k];
            wellFormed = k == 1 ? byte >= low && byte <= high : byte >= 0x80 && byte <= 0xBF;
            codePoint = codePoint << 6 | (byte & 0x3F);
        }
        if (!wellFormed) {
            result.fault = Fault::NotUtf8;
            result.faultAt = i;
            return result;
        }
        const int code = codeOf(codePoint);
        if (code < 0) {
            result.fault = Fault::NoCodePage936Form;
            result.faultAt = i;
            result.faultCodePoint = codePoint;
            return result;
        }
        if (code > 0xFF)
            result.bytes[result.size++] = static_cast<char>(code >> 8);
        result.bytes[result.size++] = static_cast<char>(code & 0xFF);
        i += count + 1;
    }
    return result;
}

template <SourceLiteral S>
inline constexpr auto kEncoding = encode(S.text);

// What a literal yields. It points into the encoding itself rather than a
// trimmed copy: copying costs more compile time than the unused tail costs
// space.
template <SourceLiteral S>
inline constexpr std::string_view kView(kEncoding<S>.bytes, kEncoding<S>.size);

// False, but known only when instantiated, so that a static_assert on it
// fires only in the template that is used.
template <auto...>
inline constexpr bool kNever = false;

// A bad literal instantiates one of these; the compiler's message then names
// the byte of the literal where the fault starts (and the code point).
template <std::size_t byteInLiteral>
struct LiteralIsNotUtf8AtByte {
    static_assert(kNever<byteInLiteral>, "the _gbk literal is not UTF-8");
};

template <std::size_t byteInLiteral, char32_t codePoint>
struct NoCodePage936FormForCharacterAtByte {
    static_assert(kNever<byteInLiteral, codePoint>, "the _gbk literal holds a character code page 936 cannot write");
};

template <typename Literal>
struct WriteTheLiteralAsU8 {
    static_assert(sizeof(Literal) == 0,
                  "write the literal with the u8 prefix; a plain literal's bytes depend on the execution charset");
};

} // namespace gbk_detail

// The function form, gbk<u8"…">(), for static_asserts (see above) and
// wherever a suffix reads badly.
template <SourceLiteral S>
consteval const std::string_view& gbk()
{
    using namespace gbk_detail;
    if constexpr (requires { encode(S.text); }) {
        constexpr const auto& encoding = kEncoding<S>;
        if constexpr (encoding.fault == Fault::NotUtf8)
            LiteralIsNotUtf8AtByte<encoding.faultAt>{};
        else if constexpr (encoding.fault == Fault::NoCodePage936Form)
            NoCodePage936FormForCharacterAtByte<encoding.faultAt, encoding.faultCodePoint>{};
        else
            return kView<S>;
    } else {
        WriteTheLiteralAsU8<decltype(S)>{};
    }
    return kView<u8"">; // only after one of the errors above
}

inline namespace literals {

template <SourceLiteral S>
consteval const std::string_view& operator""_gbk()
{
    return gbk<S>();
}

} // namespace literals

} // namespace pelizo
