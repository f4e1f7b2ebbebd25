#pragma once

// A loopback server whose answer each test sets, and the lines every request
// carries by default.

#include "demo/loopback_server.h"
#include "settable_answer.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace pelizo::testing {

inline HttpResponse ok(const std::string& body, std::vector<std::pair<std::string, std::string>> headers = {})
{
    HttpResponse r;
    r.body = body;
    r.headers = std::move(headers);
    return r;
}

// A server whose answer each test sets; it records every request.
class HttpAccessTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    std::string url(const std::string& path) const { return server.baseUrl() + path; }
    std::string lastRaw() const { return server.requests().empty() ? "" : server.requests().back().raw; }

    SettableAnswer answer = [](const HttpRequest&) { return ok("hello"); };
    LoopbackServer server{[this](const HttpRequest& request) { return answer(request); }};
};

inline const std::string kDefaultLines =
    "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)\r\n"
    "Accept: text/html, application/xhtml+xml, */*\r\n"
    "Accept-Encoding: gbk, GB2312\r\n"
    "Accept-Language: zh-cn\r\n"
    "Content-Type: application/x-www-form-urlencoded\r\n"
    "Cache-Control: no-cache\r\n";

} // namespace pelizo::testing
