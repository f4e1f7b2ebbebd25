#include "text/charset_declaration.h"

#include "text/codepage.h"

#include <algorithm>

namespace pelizo {
namespace {

constexpr size_t kHeadBytes = 1024;

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// "\w" of the pattern: ASCII letters, digits and "_" only.
bool isWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isNameByte(char c) { return c == '-' || isWordByte(c); }

// Index of the next occurrence of an ASCII lower-case word in any case, at
// or after `from` and ending at or before `end`. Over UTF-8 an ASCII byte is
// always a whole character, so a byte search finds characters only.
size_t findAnyCase(std::string_view text, std::string_view word, size_t from, size_t end)
{
    for (size_t i = from; i + word.size() <= end; ++i) {
        size_t k = 0;
        while (k < word.size() && lowerAscii(text[i + k]) == word[k])
            ++k;
        if (k == word.size())
            return i;
    }
    return std::string_view::npos;
}

size_t utf8Length(unsigned char lead) { return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// The name at `at`, right after "charset=": "[^\w]?([-\w]+)", the optional
// character tried first. Empty when neither way gives a name.
std::string nameAfter(std::string_view head, size_t at)
{
    const auto run = [&](size_t from) {
        size_t end = from;
        while (end < head.size() && isNameByte(head[end]))
            ++end;
        return std::string(head.substr(from, end - from));
    };
    if (at >= head.size())
        return {};
    if (!isWordByte(head[at])) { // any character but a word one, line feed and "-" included
        const size_t next = at + utf8Length(static_cast<unsigned char>(head[at]));
        if (next < head.size() && isNameByte(head[next]))
            return run(next);
    }
    return run(at);
}

} // namespace

std::string declaredCharset(std::string_view text)
{
    // The pattern reads characters: the head is read as code page 936 text
    // would be, unreadable bytes as "?".
    const std::string head = gbkToUtf8(text.substr(0, std::min(text.size(), kHeadBytes)));
    const std::string_view h(head);
    // A "<meta" on a line is followed by at least one character and then
    // "charset=", all on that line. When the first "<meta" of a line finds
    // no name, a later one on the same line sees only part of the same
    // candidates, so the search moves on to the next line.
    size_t from = 0;
    while (from < h.size()) {
        const size_t meta = findAnyCase(h, "<meta", from, h.size());
        if (meta == std::string_view::npos)
            return {};
        const size_t lineFeed = h.find('\n', meta);
        const size_t lineEnd = lineFeed == std::string_view::npos ? h.size() : lineFeed;
        for (size_t at = meta + 6;;) {
            const size_t charset = findAnyCase(h, "charset=", at, lineEnd);
            if (charset == std::string_view::npos)
                break;
            std::string name = nameAfter(h, charset + 8);
            if (!name.empty())
                return name; // ASCII only, the same in code page 936
            at = charset + 1;
        }
        from = lineEnd + 1;
    }
    return {};
}

std::string decodeDeclaredCharset(std::string text)
{
    const std::string charset = declaredCharset(text);
    if (charset.empty() || charset == "gbk" || charset == "gb2312")
        return text;
    std::string_view bytes(text);
    if (isUtf8Name(charset) && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3); // read as a byte-order mark, not as a character
    bool converted = false;
    std::string decoded = convertEncoding(bytes, charset, "CP936", &converted);
    return converted ? decoded : text;
}

} // namespace pelizo
