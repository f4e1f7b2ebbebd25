// The character set a page declares in its head, and the page decoded from it.
#pragma once

#include <string>
#include <string_view>

namespace pelizo {

// The charset name a page declares in its first 1024 bytes, as the pattern
// "<meta.+?charset=[^\w]?([-\w]+)" (case ignored, "." stopping at a line
// feed) finds it, read over the characters of code page 936; empty if none.
// A plain search: no pattern is compiled.
std::string declaredCharset(std::string_view text);

// The page as application text: converted from its declared charset unless
// it declares none, "gbk" or "gb2312" (exact). A UTF-8 page loses its
// byte-order mark on the way. A charset no converter knows leaves the text
// as it is.
std::string decodeDeclaredCharset(std::string text);

} // namespace pelizo
