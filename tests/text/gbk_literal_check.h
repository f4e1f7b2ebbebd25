// What a u8"…"_gbk literal must be: the bytes iconv itself writes for its
// UTF-8 in code page 936, followed by a NUL. iconv is asked directly, not
// through the program's own conversions, so that both are checked against it.
#pragma once

#include <cstdio>
#include <gtest/gtest.h>
#include <iconv.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pelizo::test {

// iconv's conversion of the whole text; nothing when it cannot convert all of it.
inline std::optional<std::string> iconvConvert(std::string_view input, const char* from, const char* to)
{
    struct Closer {
        void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
    };
    iconv_t opened = iconv_open(to, from);
    if (opened == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    const std::unique_ptr<void, Closer> cd(opened);
    std::string output(input.size() * 4 + 8, '\0');
    auto* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    if (iconv(opened, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
        return std::nullopt;
    if (iconv(opened, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1))
        return std::nullopt;
    output.resize(output.size() - outLeft);
    return output;
}

inline std::string hexBytes(std::string_view bytes)
{
    std::string text;
    char part[4];
    for (const char c : bytes) {
        std::snprintf(part, sizeof part, "%02X ", static_cast<unsigned char>(c));
        text += part;
    }
    return text;
}

// The literal's UTF-8 (its length counted, so embedded NULs stay) and what
// the literal gave.
inline testing::AssertionResult isIconvsCodePage936(std::u8string_view utf8, std::string_view gbk)
{
    const std::string_view text(reinterpret_cast<const char*>(utf8.data()), utf8.size());
    const std::optional<std::string> expected = iconvConvert(text, "UTF-8", "CP936");
    if (!expected)
        return testing::AssertionFailure() << "iconv cannot write it in code page 936";
    if (*expected != gbk)
        return testing::AssertionFailure() << "_gbk: " << hexBytes(gbk) << "\niconv: " << hexBytes(*expected);
    if (gbk.data()[gbk.size()] != '\0')
        return testing::AssertionFailure() << "no NUL after the bytes";
    return testing::AssertionSuccess();
}

// The UTF-8 of a u8 literal, embedded NULs included.
template <std::size_t N>
std::u8string_view utf8Of(const char8_t (&literal)[N])
{
    return {literal, N - 1};
}

} // namespace pelizo::test
