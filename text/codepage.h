// Code-page conversions.
//
// Application text is a byte string in code page 936 (GBK). Every conversion
// here replaces a character that cannot be read or cannot be written with a
// single "?", skipping the whole character, and never throws.
//
// Code page 936 <-> UTF-8 runs over tables read once from iconv, so it gives
// exactly iconv's answer at a fraction of its cost; every other pair goes
// through iconv with descriptors kept per thread.
#pragma once

#include <string>
#include <string_view>

namespace pelizo {

// Converts bytes from one charset to another. When either charset is unknown,
// `ok` is set to false and the input comes back unchanged. The names of the
// GB2312/GBK family (GB2312, EUC-CN, GB_2312-80, x-gbk, ... in any case) all
// mean code page 936, as Windows reads them; GB18030 keeps its own decoder.
std::string convertEncoding(std::string_view bytes, const std::string& fromCharset, const std::string& toCharset,
                            bool* ok = nullptr);

// Whether the charset name is known (after the family names above).
bool isKnownCharset(const std::string& charset);

// True for the names that mean code page 936, and for those of UTF-8.
bool isCodePage936Name(std::string_view charset);
bool isUtf8Name(std::string_view charset);

std::string utf8ToGbk(std::string_view utf8);
std::string gbkToUtf8(std::string_view gbk);

// Appending form, for callers that convert many small pieces.
void appendGbkAsUtf8(std::string_view gbk, std::string& out);

// Length of the code-page-936 character that starts at text[i] (1 or 2).
inline size_t gbkCharLength(std::string_view text, size_t i)
{
    return (static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size()) ? 2 : 1;
}

} // namespace pelizo
