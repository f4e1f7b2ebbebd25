// u8"…"_gbk against iconv: a table of hard cases here, every literal of the
// tree in the generated gbk_literals_in_tree_test.cpp, and the table behind
// both over the whole basic plane.
#include "text/gbk_literal.h"
#include "tests/text/gbk_literal_check.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace pelizo;
using pelizo::test::iconvConvert;
using pelizo::test::isIconvsCodePage936;
using pelizo::test::utf8Of;

namespace {

// The conversion is a constant expression. (gbk<>() rather than _gbk: clang
// 14 crashes printing a failing static_assert that holds a _gbk literal.)
static_assert(gbk<u8"a\0b\r\n">() == std::string_view("a\0b\r\n", 5));
static_assert(gbk<u8"€">() == "\x80");
static_assert(gbk<u8"第12集">()
              == "\xB5\xDA"
                 "12"
                 "\xBC\xAF");

struct Case {
    std::u8string_view utf8;
    std::string_view gbk;
};

#define ROW(text)                                                                                                      \
    Case { utf8Of(text), text##_gbk }

} // namespace

TEST(GbkLiteral, HardCasesAreIconvsCodePage936)
{
    const Case cases[] = {
        ROW(u8""),
        ROW(u8"Hello, World! 0123 ~`@#$%^&*()_+-=[]{}|;':\",./<>?\\"),
        ROW(u8"line\r\nnext\ttab\0after NUL"),
        ROW(u8"\x01\x1F\x7F"),
        ROW(u8"！，：～“”…‘’、。《》【】"),
        ROW(u8"ＡＢＣａｂｃ０１２！＂＃＄％＆＇（）＊＋，－．／：；＜＝＞？＠［＼］＾＿｀｛｜｝～￥￣"),
        ROW(u8"价格：€5"),                     // the euro sign is one byte, 80
        ROW(u8"丂丄丅丆丏亐乛兀龥龤﨎﨏郎〇"), // the extension areas, and the compatibility ideographs
        ROW(u8"ˊˋ˙–―‥‵℅℉↖↗↘↙∕∟∣≒≦≧⊿═║╒╓╔▁▂▓"),
        ROW(u8"·—―"),
        ROW(u8"αβγΩ АБВя āáǎàēéěèīíǐìōóǒòūúǔùǖǘǚǜü ㄅㄆㄇ ぁあア"),
        ROW(u8"┌─┐│└┘ ①②③ ⅰⅱⅲ ㈠㈡ ℃ ‰ ※ № ℡ ㊣ ㎎ ㏄"),
        ROW(u8"欢迎使用本程序。打开后请先在设置里选择下载目录，然后在搜索框中输入想看的节目名称，按回车键开始查找。"
            u8"结果列表加载完毕以后，双击任意一项即可查看详细信息，包括简介、演员、上映年份、集数和评分等内容。"
            u8"如果需要下载，请勾选想要的集数，再点击右下角的“开始下载”按钮；下载过程中可以随时暂停或者继续，"
            u8"已完成的文件会自动保存到您指定的目录里。遇到网络不稳定的情况时，程序会在几秒钟后自动重试。"),
    };
    for (const Case& c : cases)
        EXPECT_TRUE(isIconvsCodePage936(c.utf8, c.gbk))
            << std::string_view(reinterpret_cast<const char*>(c.utf8.data()), c.utf8.size());
}

// The lookup behind the literals: for every code point of the basic plane,
// what iconv writes, or nothing where iconv writes nothing.
TEST(GbkLiteral, TableIsIconvsOverTheBasicPlane)
{
    for (std::uint32_t u = 0; u < 0x10000; ++u) {
        if (u >= 0xD800 && u < 0xE000)
            continue;
        const std::optional<std::string> expected = iconvConvert(std::string_view(reinterpret_cast<const char*>(&u),
                                                                                  sizeof u),
                                                                 "UTF-32LE", "CP936");
        const int code = gbk_detail::codeOf(u);
        std::optional<std::string> actual;
        if (code >= 0) {
            actual.emplace();
            if (code > 0xFF)
                *actual += static_cast<char>(code >> 8);
            *actual += static_cast<char>(code & 0xFF);
        }
        ASSERT_EQ(actual, expected) << "U+" << std::hex << u;
    }
}
