#include "text/charset_declaration.h"
#include "demo/loopback_server.h"
#include "net/http_access.h"
#include "text/codepage.h"
#include "text/gbk_literal.h"
#include "text/regex_object.h"
#include "text/text.h"

#include <gtest/gtest.h>
#include <random>

using namespace pelizo;

namespace {

// What the charset pattern itself finds in a page's head.
std::string byPattern(const std::string& text)
{
    RegexObject regex;
    if (!regex.create("<meta.+?charset=[^\\w]?([-\\w]+)", midText(text, 1, 1024)) || regex.matchCount() == 0)
        return {};
    return regex.subMatchText(1, 1);
}

std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

} // namespace

TEST(CharsetDeclaration, PlainSearchFindsWhatThePatternFinds)
{
    const std::string cases[] = {
        "",
        "<html><head><meta charset=\"utf-8\"></head>",
        "<META http-equiv=\"Content-Type\" content=\"text/html; charset=GBK\">",
        "<MeTa X CHARSET=Shift_JIS>",
        "<meta charset=utf-8>",
        "<metacharset=utf-8>",       // nothing between "<meta" and "charset="
        "<meta\ncharset=utf-8>",     // "." stops at the line feed
        "<meta x\r\ncharset=utf-8>", // so does the line, CR or not
        "<meta x charset=\nutf-8>",  // the optional character may be a line feed
        "<meta x charset=-utf-8>",   // "-" is not a word character: taken as the optional one
        "<meta x charset=--a>",
        "<meta x charset=->",
        "<meta x charset=-",
        "<meta x charset=",
        "<meta x charset= >\n<meta y charset=big5>",
        "<meta x charset=  charset=euc-kr>", // the lazy walk goes on to the next candidate
        "<meta <meta charset=a_b>",
        std::string(u8"<meta x charset=中utf8>"_gbk), // one double-byte character is one character
        std::string(u8"<meta x charset=中中utf8>"_gbk),
        std::string(u8"<meta x charset=utf-8中文>"_gbk),
        "\x81<meta charset=utf-8>", // a lead byte before "<" is unreadable on its own
        "<meta x\x81"
        "charset=utf-8>", // 81 63 is one character: no "charset=" there
        "<meta x\x81\x7F"
        "charset=utf-8>", // 81 7F is no pair
        "<meta x\xFF"
        "charset=koi8-r>",
        "<meta x charset=\xA1\xA1utf-8>",                     // the double-byte blank
        std::string(1010, ' ') + "<meta a charset=abcdefgh",  // cut at byte 1024
        std::string(1012, ' ') + "<meta charset=utf-8>",      // "charset=" beyond the head
        std::string(1000, 'x') + "<meta x charset=u\xD6\xD0", // a character across the cut
    };
    for (const auto& head : cases)
        EXPECT_EQ(declaredCharset(head), byPattern(head)) << head;
    EXPECT_EQ(declaredCharset("<meta x charset=-utf-8>"), "utf-8");
    EXPECT_EQ(declaredCharset(u8"<meta x charset=中utf8>"_gbk), "utf8");
    EXPECT_EQ(declaredCharset("<meta x charset=  charset=euc-kr>"), "euc-kr");

    // Heads put together from the pieces the pattern cares about.
    const std::string pieces[] = {"<meta",
                                  "<META",
                                  "charset=",
                                  "ChArSeT=",
                                  " ",
                                  "\n",
                                  "\r",
                                  "-",
                                  "_",
                                  "utf-8",
                                  "\"",
                                  "'",
                                  std::string(u8"中"_gbk),
                                  "\x81",
                                  "x",
                                  ">",
                                  "=",
                                  "\xA1\xA1"};
    std::mt19937 random(936);
    for (int i = 0; i < 4000; ++i) {
        std::string head;
        const int count = static_cast<int>(random() % 14);
        for (int k = 0; k < count; ++k)
            head += pieces[random() % std::size(pieces)];
        ASSERT_EQ(declaredCharset(head), byPattern(head)) << head;
    }
}

TEST(CharsetDeclaration, PagesComeBackAsApplicationText)
{
    const std::string gbkOnly(u8"丂亐"_gbk); // in GBK but not in GB2312
    struct Case {
        const char* name;
        std::string page;
        std::string expected;
    };
    const std::string gb18030Four = "\x81\x30\x81\x30"; // U+0080, absent from code page 936
    const Case cases[] = {
        {"GB2312 in capitals", "<meta charset=GB2312>" + gbkOnly, "<meta charset=GB2312>" + gbkOnly},
        {"EUC-CN", "<meta charset=EUC-CN>" + gbkOnly, "<meta charset=EUC-CN>" + gbkOnly},
        {"euc-cn", "<meta charset=euc-cn>" + gbkOnly, "<meta charset=euc-cn>" + gbkOnly},
        {"gb_2312-80", "<meta charset=gb_2312-80>" + gbkOnly, "<meta charset=gb_2312-80>" + gbkOnly},
        {"x-gbk", "<meta charset=x-gbk>" + gbkOnly, "<meta charset=x-gbk>" + gbkOnly},
        {"GBK", "<meta charset=GBK>" + gbkOnly, "<meta charset=GBK>" + gbkOnly},
        {"gb2312 as is", "<meta charset=gb2312>" + gbkOnly + "\xFF", "<meta charset=gb2312>" + gbkOnly + "\xFF"},
        {"GB18030 keeps its own decoder", "<meta charset=GB18030>" + gbkOnly + gb18030Four,
         "<meta charset=GB18030>" + gbkOnly + "?"},
        {"utf-8", utf8(u8"<meta charset=utf-8>中文"), std::string(u8"<meta charset=utf-8>中文"_gbk)},
        {"utf-8 with a byte-order mark", utf8(u8"\uFEFF<meta charset=utf-8>中文"),
         std::string(u8"<meta charset=utf-8>中文"_gbk)},
        {"UTF8 with a byte-order mark", utf8(u8"\uFEFF<meta charset=UTF8>字"),
         std::string(u8"<meta charset=UTF8>字"_gbk)},
        {"unknown charset", "<meta charset=no-such>" + gbkOnly, "<meta charset=no-such>" + gbkOnly},
        {"none", gbkOnly, gbkOnly},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeDeclaredCharset(c.page), c.expected) << c.name;
}

TEST(CharsetDeclaration, HttpAccessDecodesWhatThePageDeclares)
{
    const std::string gbkOnly(u8"丂亐"_gbk);
    std::string body;
    LoopbackServer server([&](const HttpRequest&) {
        HttpResponse r;
        r.body = body;
        return r;
    });
    ASSERT_TRUE(server.start());
    for (const char* name : {"GB2312", "EUC-CN", "gb_2312-80", "X-GBK"}) {
        body = std::string("<meta charset=") + name + ">" + gbkOnly;
        EXPECT_EQ(HttpAccess(server.baseUrl() + "/"), body) << name;
    }
    body = utf8(u8"\uFEFF<meta charset=utf-8>字");
    EXPECT_EQ(HttpAccess(server.baseUrl() + "/"), u8"<meta charset=utf-8>字"_gbk);
}
