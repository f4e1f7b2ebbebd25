#include "net/http_access.h"
#include "http_fixture.h"
#include "net/header_lines.h"
#include "scrape/search_scraper.h"
#include "text/codepage.h"
#include "text/gbk_literal.h"
#include "text/text.h"

#include <cstdlib>

#include <gtest/gtest.h>

using namespace pelizo;

using pelizo::testing::HttpAccessTest;
using pelizo::testing::kDefaultLines;
using pelizo::testing::ok;

TEST_F(HttpAccessTest, PlainGetSendsExactlyTheSixDefaultLines)
{
    std::string status, headers, body;
    bool incomplete = true;
    HttpAccessArgs args;
    args.errorText = &status;
    args.responseHeaders = &headers;
    args.responseBody = &body;
    args.incomplete = &incomplete;
    EXPECT_EQ(HttpAccess(url("/list/a-b.html?x=1"), args), "hello");
    EXPECT_FALSE(incomplete);
    EXPECT_EQ(lastRaw(), "GET /list/a-b.html?x=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"
                             + kDefaultLines + "\r\n");
    EXPECT_EQ(status, "200 OK");
    EXPECT_EQ(headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_EQ(body, "hello");
}

TEST_F(HttpAccessTest, MethodsAndBodies)
{
    struct Case {
        int method;
        std::string body;
        std::string expectedStart;
    };
    const Case cases[] = {
        {1, "a=1&b=2", "POST / HTTP/1.1\r\n"}, {3, "x", "PUT / HTTP/1.1\r\n"},
        {7, "", "GET / HTTP/1.1\r\n"},         {0, "q", "GET / HTTP/1.1\r\n"}, // a body goes out with any method
        {2, "q", "HEAD / HTTP/1.1\r\n"}, // HEAD too; the answer's body is not waited for
    };
    for (const auto& c : cases) {
        HttpAccessArgs args;
        args.method = c.method;
        args.body = c.body;
        HttpAccess(url("/"), args);
        const auto request = server.requests().back();
        EXPECT_EQ(request.raw.rfind(c.expectedStart, 0), 0u) << c.method;
        EXPECT_EQ(request.body, c.body) << c.method << "\n" << request.raw;
        EXPECT_NE(request.raw.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
        EXPECT_EQ(request.raw.find("Expect:"), std::string::npos);
    }
    // A HEAD answer announces a length but carries no body: with or without
    // a request body, the exchange ends whole at its headers.
    answer = [](const HttpRequest&) {
        HttpResponse r;
        r.rawParts = {{0, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n"}, {10000, ""}};
        return r;
    };
    for (const std::string body : {"", "q"}) {
        HttpAccessArgs head;
        head.method = 2;
        head.body = body;
        head.timeoutSeconds = 1;
        std::string status;
        bool incomplete = true;
        head.errorText = &status;
        head.incomplete = &incomplete;
        EXPECT_EQ(HttpAccess(url("/"), head), "");
        EXPECT_EQ(server.requests().back().method, "HEAD");
        EXPECT_EQ(server.requests().back().body, body);
        EXPECT_EQ(status, "200 OK");
        EXPECT_FALSE(incomplete) << body;
    }
}

TEST_F(HttpAccessTest, ExtraHeadersFollowTheSearchRules)
{
    HttpAccessArgs args;
    args.extraHeaders = "user-agent: Mine/1.0\r\ncontent-type: text/plain\r\nX-Extra: 1";
    HttpAccess(url("/"), args);
    const auto request = server.requests().back();
    EXPECT_EQ(request.header("User-Agent"), "Mine/1.0");
    EXPECT_EQ(request.raw.find("Mozilla"), std::string::npos);
    // The content-type search is case-sensitive, so the default line is
    // added too; added with replace semantics it takes the earlier one's place.
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.raw.find("text/plain"), std::string::npos);
    EXPECT_EQ(request.header("X-Extra"), "1");
    EXPECT_EQ(request.header("Accept"), "text/html, application/xhtml+xml, */*");
}

TEST_F(HttpAccessTest, CookiesReceivedSentAndMerged)
{
    answer = [](const HttpRequest&) {
        return ok("c", {{"Set-Cookie", "a=1; path=/"}, {"set-cookie", "b=2"}, {"Set-Cookie", "old=deleted"}});
    };
    std::string received, headers;
    HttpAccessArgs args;
    args.receivedCookies = &received;
    args.responseHeaders = &headers;
    HttpAccess(url("/"), args);
    EXPECT_EQ(received, "a=1; b=2; old=deleted");
    EXPECT_NE(headers.find("Set-Cookie: b=2"), std::string::npos);
    EXPECT_EQ(server.requests().back().header("Cookie"), "");

    std::string cookies = "old=1; keep=2";
    args.cookies = &cookies;
    HttpAccess(url("/"), args);
    EXPECT_EQ(server.requests().back().header("Cookie"), "old=1; keep=2");
    EXPECT_EQ(cookies, "a=1; b=2; keep=2");
    EXPECT_EQ(received, cookies);

    std::string untouched = "z=9";
    args.cookies = &untouched;
    args.mergeCookies = false;
    HttpAccess(url("/"), args);
    EXPECT_EQ(untouched, "z=9");
    EXPECT_EQ(received, "a=1; b=2; old=deleted");
}

TEST_F(HttpAccessTest, CookieEngineRunsOnlyWhenCookiesAreGiven)
{
    answer = [](const HttpRequest& request) {
        if (request.path == "/login") {
            HttpResponse r = ok("", {{"Set-Cookie", "sid=42; path=/"}, {"Location", "/home"}});
            r.status = 302;
            r.reason = "Found";
            return r;
        }
        return ok("cookie=" + request.header("Cookie"));
    };
    EXPECT_EQ(HttpAccess(url("/login")), "cookie=");
    std::string cookies;
    HttpAccessArgs args;
    args.cookies = &cookies;
    EXPECT_EQ(HttpAccess(url("/login"), args), "cookie=sid=42");
}

TEST_F(HttpAccessTest, RedirectsFollowedUnlessDisabled)
{
    answer = [](const HttpRequest& request) {
        if (request.path == "/old") {
            HttpResponse r = ok("moved", {{"Location", "/new"}});
            r.status = 302;
            r.reason = "Found";
            return r;
        }
        return ok("method=" + request.method + " body=" + request.body);
    };
    std::string status, location, headers;
    HttpAccessArgs args;
    args.errorText = &status;
    args.location = &location;
    args.responseHeaders = &headers;
    EXPECT_EQ(HttpAccess(url("/old"), args), "method=GET body=");
    EXPECT_EQ(status, "200 OK");
    EXPECT_EQ(headers.find("302"), std::string::npos); // only the final response's headers

    args.noRedirect = true;
    EXPECT_EQ(HttpAccess(url("/old"), args), "moved");
    EXPECT_EQ(status, "302 Found");
    EXPECT_EQ(location, "/new");

    HttpAccessArgs post;
    post.method = 1;
    post.body = "x=1";
    EXPECT_EQ(HttpAccess(url("/old"), post), "method=GET body=");
}

TEST_F(HttpAccessTest, DeclaredCharsetIsConvertedToCodePage936)
{
    const std::string chinese(u8"第1集"_gbk);
    const auto page = [](const std::string& charset, const std::string& text) {
        return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset
             + "\"></head><body>" + text + "</body></html>";
    };
    struct Case {
        std::string charset;
        std::string bodyBytes;
    };
    const Case cases[] = {
        {"utf-8", gbkToUtf8(chinese)},
        {"gb2312", chinese},
        {"GBK", chinese},
        {"big5", convertEncoding(chinese, "CP936", "BIG5")},
        {"x-unknown", chinese},
    };
    for (const auto& c : cases) {
        answer = [&](const HttpRequest&) { return ok(page(c.charset, c.bodyBytes)); };
        std::string raw;
        HttpAccessArgs args;
        args.responseBody = &raw;
        EXPECT_EQ(HttpAccess(url("/"), args), page(c.charset, chinese)) << c.charset;
        EXPECT_EQ(raw, page(c.charset, c.bodyBytes)) << c.charset;
    }
    // Only the first 1024 bytes are looked at.
    answer = [&](const HttpRequest&) { return ok(std::string(1100, ' ') + page("utf-8", "\xC3\xA9")); };
    EXPECT_NE(HttpAccess(url("/")).find("\xC3\xA9"), std::string::npos);
}

TEST_F(HttpAccessTest, ErrorStatusesAreNotFailures)
{
    answer = [](const HttpRequest&) {
        HttpResponse r = ok("missing");
        r.status = 404;
        r.reason = "Not Found";
        return r;
    };
    std::string status;
    HttpAccessArgs args;
    args.errorText = &status;
    EXPECT_EQ(HttpAccess(url("/"), args), "missing");
    EXPECT_EQ(status, "404 Not Found");
}

TEST_F(HttpAccessTest, NumberedErrorsForEachFailureStage)
{
    std::string status;
    HttpAccessArgs args;
    args.errorText = &status;
    args.timeoutSeconds = 1;

    for (const std::string bad : {"", "not an address", "ftp://127.0.0.1/x", "http:///path", "http://h:99999/",
                                  "http://[::1", "http://[]/", "http://[zz::1]/", "http://[::1]x/", "http://::1/"}) {
        status.clear();
        EXPECT_EQ(HttpAccess(bad, args), "") << bad;
        EXPECT_EQ(status, u8"701 解析URL地址失败!"_gbk) << bad;
    }

    LoopbackServer closed([](const HttpRequest&) { return HttpResponse{}; });
    ASSERT_TRUE(closed.start());
    const std::string refused = closed.baseUrl() + "/";
    closed.stop();
    EXPECT_EQ(HttpAccess(refused, args), "");
    EXPECT_EQ(status, u8"711 发送请求失败!"_gbk);

    answer = [](const HttpRequest&) {
        HttpResponse r;
        r.rawParts = {{2500, ""}};
        return r;
    };
    EXPECT_EQ(HttpAccess(url("/silent"), args), "");
    EXPECT_EQ(status, u8"712 服务器未响应!"_gbk);

    // A body cut short: the part read is returned, the status text replaces
    // 713, and the incomplete flag tells the partial page from a whole one.
    bool incomplete = false;
    args.incomplete = &incomplete;
    answer = [](const HttpRequest&) {
        HttpResponse r;
        r.rawParts = {{0, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial"}};
        return r;
    };
    EXPECT_EQ(HttpAccess(url("/cut"), args), "partial");
    EXPECT_EQ(status, "200 OK");
    EXPECT_TRUE(incomplete);

    // A redirect that cannot be followed fails the response, not the address.
    for (const std::string target : {"ftp://127.0.0.1/file", "http://[bad/", "http://h:99999/"}) {
        answer = [target](const HttpRequest&) {
            HttpResponse r = ok("moved", {{"Location", target}});
            r.status = 302;
            r.reason = "Found";
            return r;
        };
        EXPECT_EQ(HttpAccess(url("/moved"), args), "") << target;
        EXPECT_EQ(status, u8"712 服务器未响应!"_gbk) << target;
    }

    // Header lines that cannot be added: nothing goes out.
    answer = [](const HttpRequest&) { return ok("hello"); };
    server.clearRequests();
    std::string cookiesWithLineBreak = "a=1\r\nX-Injected: 1";
    struct BadHeaders {
        std::string extra;
        std::string* cookies;
    };
    const BadHeaders badHeaders[] = {
        {"NoColonHere", nullptr},
        {"X-A: 1\r\nno colon either", nullptr},
        {"X-A: a\x01b", nullptr},
        {"X-A: 1\nX-B: 2", nullptr},
        {"X-Nul: a" + std::string(1, '\0') + "b", nullptr},
        {"", &cookiesWithLineBreak},
    };
    for (const auto& bad : badHeaders) {
        HttpAccessArgs headerArgs = args;
        headerArgs.extraHeaders = bad.extra;
        headerArgs.cookies = bad.cookies;
        EXPECT_EQ(HttpAccess(url("/"), headerArgs), "") << bad.extra;
        EXPECT_EQ(status, u8"710 设置协议头失败!"_gbk) << bad.extra;
    }
    EXPECT_TRUE(server.requests().empty());

    // The receive time-out is per receive: a slow but steady body arrives whole.
    answer = [](const HttpRequest&) {
        HttpResponse r;
        r.rawParts = {{0, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\na"}, {600, "b"}, {600, "c"}};
        return r;
    };
    EXPECT_EQ(HttpAccess(url("/slow"), args), "abc");
}
