// Reasons in the words a user reads.
#include "scrape/scrape_reason.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

namespace pelizo {
namespace {

TEST(PlainReason, NumberedErrorsAndStatusesInWords)
{
    const struct {
        const char* reason; // UTF-8 here, code page 936 in the program
        const char* plain;
    } cases[] = {
        {"711 发送请求失败!", "无法连接（711）"},
        {"712 服务器未响应!", "服务器没有回应（712）"},
        {"713 读取数据失败!", "数据没有读完（713）"},
        {"701 解析URL地址失败!", "地址无效（701）"},
        {"404 Not Found", "服务器返回 404 Not Found"},
        {"503 Service Unavailable", "服务器返回 503 Service Unavailable"},
        {"页面结构无法识别", "页面结构无法识别"},
        {"711", "711"}, // a bare number is no client error
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gbkToUtf8(plainReason(utf8ToGbk(c.reason))), c.plain) << c.reason;
}

} // namespace
} // namespace pelizo
