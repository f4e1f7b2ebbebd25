#include "text/codepage.h"
#include "net/inet_access.h"
#include "text/gbk_literal.h"

#include <gtest/gtest.h>
#include <random>

using namespace pelizo;

TEST(CodePage, ChineseRoundTripsBetweenUtf8AndGbk)
{
    const std::string utf8 = reinterpret_cast<const char*>(u8"全网Pelizo 第12集 €");
    const std::string gbk = utf8ToGbk(utf8);
    EXPECT_EQ(gbk, std::string(u8"全网Pelizo 第12集 "_gbk) + "\x80"); // the euro sign is 80 in code page 936
    EXPECT_EQ(gbkToUtf8(gbk), utf8);
}

TEST(CodePage, UnreadableAndUnmappableCharactersBecomeOneQuestionMarkEach)
{
    struct Case {
        const char* name;
        std::string input;
        std::string from, to;
        std::string expected;
    };
    const Case cases[] = {
        {"invalid utf-8 byte",
         "a\xFF"
         "b",
         "UTF-8", "CP936", "a?b"},
        {"cut three-byte char", "a\xE4\xB8", "UTF-8", "CP936", "a?"},
        {"emoji missing from 936", "x\xF0\x9F\x98\x80y", "UTF-8", "CP936", "x?y"},
        {"lone gbk lead byte at end", "ab\xD6", "CP936", "UTF-8", "ab?"},
        {"gbk pair with bad trail", "\xD6\x20z", "CP936", "UTF-8", "? z"},
    };
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(convertEncoding(c.input, c.from, c.to, &ok), c.expected) << c.name;
        EXPECT_TRUE(ok) << c.name;
    }
}

TEST(CodePage, UnknownCharsetLeavesTextUnchanged)
{
    bool ok = true;
    EXPECT_EQ(convertEncoding("abc", "no-such-charset", "CP936", &ok), "abc");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(isKnownCharset("no-such-charset"));
    EXPECT_TRUE(isKnownCharset("gb2312"));
}

namespace {

// iconv's own answer through UTF-32, the way every conversion went before
// the tables: decode with "?" for the unreadable, encode with "?" for the
// unwritable.
std::string throughIconv(const std::string& bytes, const char* from, const char* to)
{
    return convertEncoding(convertEncoding(bytes, from, "UCS-4LE"), "UCS-4LE", to);
}

} // namespace

TEST(CodePage, TablesGiveIconvsOwnAnswer)
{
    // Every byte pair, alone and between ASCII, from code page 936.
    for (unsigned lead = 0; lead < 256; ++lead)
        for (unsigned trail = 0; trail < 256; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            ASSERT_EQ(gbkToUtf8(pair), throughIconv(pair, "CP936", "UTF-8")) << lead << ' ' << trail;
            const std::string framed = "a" + pair + "b";
            ASSERT_EQ(gbkToUtf8(framed), throughIconv(framed, "CP936", "UTF-8")) << lead << ' ' << trail;
        }
    // Every code point of the basic plane back to code page 936, and every
    // two-byte start of UTF-8, well formed or not.
    std::string allOfThem;
    for (char32_t c = 1; c < 0x10000; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            allOfThem += convertEncoding(std::string(reinterpret_cast<const char*>(&c), 4), "UCS-4LE", "UTF-8");
    ASSERT_EQ(utf8ToGbk(allOfThem), throughIconv(allOfThem, "UTF-8", "CP936"));
    for (unsigned a = 0x80; a < 256; ++a)
        for (unsigned b = 0; b < 256; ++b) {
            const std::string two = std::string{static_cast<char>(a), static_cast<char>(b)} + "\x80z";
            ASSERT_EQ(utf8ToGbk(two), throughIconv(two, "UTF-8", "CP936")) << a << ' ' << b;
        }
    // Random mixtures of the tricky bytes, both ways.
    const unsigned char bytes[] = {'a',  '<',  '?',  0x00, 0x40, 0x7F, 0x80, 0x81, 0xA1, 0xBF, 0xC0, 0xC2,
                                   0xD6, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFE, 0xFF, 0x30, 0x9F, 0xBB};
    std::mt19937 random(20);
    for (int i = 0; i < 20000; ++i) {
        std::string s;
        for (int k = static_cast<int>(random() % 12); k > 0; --k)
            s += static_cast<char>(bytes[random() % std::size(bytes)]);
        ASSERT_EQ(gbkToUtf8(s), throughIconv(s, "CP936", "UTF-8"));
        ASSERT_EQ(utf8ToGbk(s), throughIconv(s, "UTF-8", "CP936"));
        ASSERT_EQ(convertEncoding(s, "GBK", "GBK"), throughIconv(s, "CP936", "CP936"));
    }
}

TEST(CodePage, TheGb2312FamilyReadsAsCodePage936)
{
    const std::string gbkOnly(u8"丂亐"_gbk); // outside GB2312: strict EUC-CN has no such characters
    for (const char* name : {"GB2312", "gb2312", "EUC-CN", "euc-cn", "gb_2312-80", "GB2312-80", "x-gbk", "X-GBK", "GBK",
                             "cp936", "csGB2312"}) {
        bool ok = false;
        EXPECT_EQ(convertEncoding(gbkOnly, name, "UTF-8", &ok), gbkToUtf8(gbkOnly)) << name;
        EXPECT_TRUE(ok) << name;
        EXPECT_EQ(convertEncoding(gbkToUtf8(gbkOnly), "UTF-8", name), gbkOnly) << name;
        EXPECT_TRUE(isKnownCharset(name)) << name;
    }
    // GB18030 keeps its own decoder: four-byte sequences are characters there.
    EXPECT_EQ(convertEncoding("\x81\x30\x81\x30", "GB18030", "UTF-8"), "\xC2\x80");
    EXPECT_EQ(convertEncoding("\x81\x30\x81\x30", "GBK", "UTF-8"), "?0?0");
}

TEST(CodePage, StatefulTargetsGetTheirEnding)
{
    // ISO-2022-JP returns to ASCII at the end; UTF-7 closes its base64 run.
    EXPECT_EQ(convertEncoding(u8"日本"_gbk, "CP936", "ISO-2022-JP"), "\x1B$BF|K\\\x1B(B");
    EXPECT_EQ(convertEncoding(u8"中"_gbk, "CP936", "UTF-7"), "+Ti0-");
    std::string from = "UTF-8", to = "ISO-2022-JP";
    EXPECT_EQ(convertCharset(gbkToUtf8(u8"日本"_gbk), &from, &to), "\x1B$BF|K\\\x1B(B");
    // A character the target lacks is a "?" written in the target's state.
    EXPECT_EQ(convertEncoding(u8"日丂"_gbk, "CP936", "ISO-2022-JP"), "\x1B$BF|\x1B(B?");
}
