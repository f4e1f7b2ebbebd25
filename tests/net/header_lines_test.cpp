#include "net/header_lines.h"
#include "net/http_access.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace pelizo;

TEST(ResponseHeaderLines, StatusTextAndLineEnds)
{
    struct Case {
        std::string raw;
        std::string status;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nX: 1\r\n\r\n", "200 OK", {"HTTP/1.1 200 OK", "X: 1", ""}},
        {"HTTP/1.1 404 Not Found\nX: 1\n\n", "404 Not Found", {"HTTP/1.1 404 Not Found", "X: 1", ""}},
        {"HTTP/OK\r\nX-Long-Header: 1\r\n", "", {"HTTP/OK", "X-Long-Header: 1"}}, // shorter than ten: nothing
        {"HTTP/1.1 \r\n", "", {"HTTP/1.1 "}},
        {"HTTP/1.1 2", "2", {"HTTP/1.1 2"}},
        {"", "", {}},
        {"A: 1\rB\n", "", {"A: 1\rB"}}, // a lone CR stays inside its line
    };
    for (const auto& c : cases) {
        EXPECT_EQ(statusText(c.raw), c.status) << c.raw;
        EXPECT_EQ(splitResponseLines(c.raw), c.lines) << c.raw;
    }
}

TEST(MergeCookies, ReceivedReplaceOldAndDeletedGo)
{
    struct Case {
        std::string cookies, received, expected, receivedAfter;
    };
    const Case cases[] = {
        {"a=1; b=2", "b=3; c=deleted", "b=3; a=1", "b=3;c=deleted"},
        {"", "x=1", "x=1", "x=1"},
        {"x=1", "", "x=1", ""},
        {"a=1;a=2", "", "a=1", ""},
        {"a = 1 ; b=2", "b=2;b=2", "b=2; a=1", "b=2;b=2"},
        {"flag; a=1", "flag", "flag; a=1", "flag"},
    };
    for (const auto& c : cases) {
        std::string cookies = c.cookies;
        std::string received = c.received;
        EXPECT_EQ(mergeCookies(cookies, received), c.expected) << c.cookies << " + " << c.received;
        EXPECT_EQ(cookies, c.expected);
        EXPECT_EQ(received, c.receivedAfter);
    }
}

// 4000 old and 4000 received parts: received first, then the old ones not
// renewed; deleted ones and exact repeats gone.
TEST(MergeCookies, ThousandsOfParts)
{
    std::string cookies, received, expected;
    for (int i = 0; i < 4000; ++i)
        cookies += "o" + std::to_string(i) + "=" + std::to_string(i) + "; ";
    for (int i = 0; i < 4000; ++i) {
        const std::string part = i < 2000 ? "o" + std::to_string(i * 2) + "=new" : "r" + std::to_string(i) + "=1";
        received += part + (i % 500 == 0 ? "; " + part : "") + "; ";
        expected += part + "; ";
    }
    received += "gone=deleted";
    for (int i = 1; i < 4000; i += 2)
        expected += "o" + std::to_string(i) + "=" + std::to_string(i) + "; ";
    expected.resize(expected.size() - 2);
    EXPECT_EQ(mergeCookies(cookies, received), expected);
    EXPECT_EQ(cookies, expected);
}
