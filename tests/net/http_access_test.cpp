#include "demo/loopback_server.h"
#include "settable_answer.h"
#include "text/codepage.h"
#include "net/header_lines.h"
#include "net/http_access.h"
#include "text/gbk_literal.h"
#include "text/text.h"
#include "scrape/search_scraper.h"

#include <cstdlib>

#include <gtest/gtest.h>

using namespace pelizo;

namespace {

HttpResponse ok(const std::string& body, std::vector<std::pair<std::string, std::string>> headers = {})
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

    pelizo::testing::SettableAnswer answer = [](const HttpRequest&) { return ok("hello"); };
    LoopbackServer server{[this](const HttpRequest& request) { return answer(request); }};
};

const std::string kDefaultLines = "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)\r\n"
                                  "Accept: text/html, application/xhtml+xml, */*\r\n"
                                  "Accept-Encoding: gbk, GB2312\r\n"
                                  "Accept-Language: zh-cn\r\n"
                                  "Content-Type: application/x-www-form-urlencoded\r\n"
                                  "Cache-Control: no-cache\r\n";

} // namespace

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
    EXPECT_EQ(lastRaw(), "GET /list/a-b.html?x=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port())
                             + "\r\n" + kDefaultLines + "\r\n");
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
        {1, "a=1&b=2", "POST / HTTP/1.1\r\n"},
        {3, "x", "PUT / HTTP/1.1\r\n"},
        {7, "", "GET / HTTP/1.1\r\n"},
        {0, "q", "GET / HTTP/1.1\r\n"}, // a body goes out with any method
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

TEST_F(HttpAccessTest, OversizedBodyStopsAtTheLimit)
{
    const size_t limit = 64u * 1024u * 1024u;
    answer = [&](const HttpRequest&) { return ok(std::string(limit + 4096, 'x')); };
    std::string status;
    bool incomplete = false;
    HttpAccessArgs args;
    args.errorText = &status;
    args.incomplete = &incomplete;
    const std::string body = HttpAccess(url("/big"), args);
    EXPECT_EQ(body.size(), limit);
    EXPECT_EQ(status, "200 OK");
    EXPECT_TRUE(incomplete);
}

// Lines ending in a bare LF are lines all the same: the status text, the
// cookies and the redirect target come out line by line, the raw headers
// with CR LF, and the next request carries only the cookies.
TEST_F(HttpAccessTest, BareLineFeedResponseHeaders)
{
    answer = [](const HttpRequest& request) {
        HttpResponse r;
        if (request.path == "/lf")
            r.rawParts = {{0, "HTTP/1.1 302 Found\nSet-Cookie: a=1; path=/\nset-cookie: b=2\nLocation: /next\n"
                              "Content-Length: 2\n\nok"}};
        else
            r.body = "next";
        return r;
    };
    std::string status, location, headers, received, cookies;
    HttpAccessArgs args;
    args.errorText = &status;
    args.location = &location;
    args.responseHeaders = &headers;
    args.receivedCookies = &received;
    args.cookies = &cookies;
    args.noRedirect = true;
    EXPECT_EQ(HttpAccess(url("/lf"), args), "ok");
    EXPECT_EQ(status, "302 Found");
    EXPECT_EQ(location, "/next");
    EXPECT_EQ(cookies, "a=1; b=2");
    EXPECT_EQ(headers, "HTTP/1.1 302 Found\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\nLocation: /next\r\n"
                       "Content-Length: 2\r\n\r\n");

    HttpAccessArgs next;
    next.cookies = &cookies;
    EXPECT_EQ(HttpAccess(url("/next"), next), "next");
    EXPECT_EQ(lastRaw(), "GET /next HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"
                             + kDefaultLines + "Cookie: a=1; b=2\r\n\r\n");
}

// A cookie that holds control bytes (a lone CR, a C0 byte) is dropped on
// receipt, so it never travels in a later Cookie line.
TEST_F(HttpAccessTest, CookiesWithControlBytesAreDropped)
{
    answer = [](const HttpRequest&) {
        HttpResponse r;
        r.rawParts = {{0, "HTTP/1.1 200 OK\r\nSet-Cookie: bad=1\rX-Injected: 1; path=/\r\n"
                          "Set-Cookie: ctl=a\x01b\r\nSet-Cookie: good=1; path=/\r\nContent-Length: 1\r\n\r\nx"}};
        return r;
    };
    std::string cookies = "old=1", received;
    HttpAccessArgs args;
    args.cookies = &cookies;
    args.receivedCookies = &received;
    args.mergeCookies = false;
    HttpAccess(url("/"), args);
    EXPECT_EQ(received, "good=1");
    EXPECT_EQ(cookies, "old=1");
}

TEST_F(HttpAccessTest, AddressTravelsAsPercentEncodedUtf8)
{
    HttpAccess(url(std::string(u8"/search_流浪 地球_/?0"_gbk)));
    EXPECT_EQ(server.requests().back().target, "/search_%E6%B5%81%E6%B5%AA%20%E5%9C%B0%E7%90%83_/?0");
    HttpAccess(url("/a%20b"));
    EXPECT_EQ(server.requests().back().target, "/a%20b");
    HttpAccess(url("/p\"<>\\^`{|}\x01\x7F/?q={x}|y"));
    EXPECT_EQ(server.requests().back().target, "/p%22%3C%3E%5C%5E%60%7B%7C%7D%01%7F/?q=%7Bx%7D%7Cy");

    // A search keyword with such characters reaches the server as a valid
    // request line.
    std::vector<SearchResult> results;
    searchTitles({"", "", "127.0.0.1:" + std::to_string(server.port())}, "a b\"<c>|{d}", results);
    const auto request = server.requests().back();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/search_a%20b%22%3Cc%3E%7C%7Bd%7D_/?0");
    EXPECT_EQ(request.raw.rfind("GET /search_a%20b%22%3Cc%3E%7C%7Bd%7D_/?0 HTTP/1.1\r\n", 0), 0u);
}

TEST_F(HttpAccessTest, CredentialsAndProxy)
{
    HttpAccessArgs args;
    args.serverUser = "u";
    args.serverPassword = "p";
    HttpAccess(url("/"), args);
    EXPECT_EQ(server.requests().back().header("Authorization"), "Basic dTpw");

    args.serverPassword.clear(); // both are needed
    HttpAccess(url("/"), args);
    EXPECT_EQ(server.requests().back().header("Authorization"), "");

    // Credentials written in the address are not sent; the arguments are.
    const std::string withUserInfo = "http://user:secret@127.0.0.1:" + std::to_string(server.port()) + "/in";
    EXPECT_EQ(HttpAccess(withUserInfo), "hello");
    EXPECT_EQ(server.requests().back().header("Authorization"), "");
    EXPECT_EQ(server.requests().back().raw.find("secret"), std::string::npos);
    args.serverPassword = "p";
    HttpAccess(withUserInfo, args);
    EXPECT_EQ(server.requests().back().header("Authorization"), "Basic dTpw");

    // Through a proxy (the loopback server plays it): the absolute address
    // goes to the proxy, with its credentials; nothing resolves the host.
    HttpAccessArgs proxied;
    proxied.proxy = "127.0.0.1:" + std::to_string(server.port());
    proxied.proxyUser = "pu";
    proxied.proxyPassword = "pp";
    EXPECT_EQ(HttpAccess("http://catalogue.invalid/page.html", proxied), "hello");
    const auto request = server.requests().back();
    EXPECT_EQ(request.target, "http://catalogue.invalid/page.html");
    EXPECT_EQ(request.header("Proxy-Authorization"), "Basic cHU6cHA=");

    // Bracketed IPv6 literals crack like any host (the proxy shows what
    // would go to them).
    for (const std::string address : {"http://[::1]/x", "http://[::1]:8080/x?y=1", "http://u:p@[fe80::1]/"}) {
        EXPECT_EQ(HttpAccess(address, proxied), "hello") << address;
        EXPECT_EQ(server.requests().back().target, replaceText(address, "u:p@", "")) << address;
    }
    EXPECT_EQ(server.requests().back().header("Host"), "[fe80::1]");
}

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
