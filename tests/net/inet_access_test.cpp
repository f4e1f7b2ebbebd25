#include "net/inet_access.h"
#include "demo/loopback_server.h"
#include "settable_answer.h"
#include "text/codepage.h"
#include "text/gbk_literal.h"

#include <gtest/gtest.h>

using namespace pelizo;

namespace {

class InetAccessTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }
    std::string url(const std::string& path) const { return server.baseUrl() + path; }
    HttpRequest last() const { return server.requests().back(); }

    pelizo::testing::SettableAnswer answer = [](const HttpRequest&) {
        HttpResponse r;
        r.body = "hello";
        return r;
    };
    LoopbackServer server{[this](const HttpRequest& request) { return answer(request); }};
};

HttpResponse withHeaders(std::string body, std::vector<std::pair<std::string, std::string>> headers)
{
    HttpResponse r;
    r.body = std::move(body);
    r.headers = std::move(headers);
    return r;
}

const char* const kAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; MV8QX; .NET CLR 2.0.50727; "
                           ".NET CLR 3.0.04506.648; .NET CLR 3.5.21022)";

} // namespace

TEST(InetAccessUrl, HostPortAndPath)
{
    struct Case {
        std::string address;
        std::string host;
        int port;
        std::string path;
    };
    const Case cases[] = {
        {"example.test/list", "example.test", 80, "/list"},
        {"HTTPS://Api.Example.TEST:8443/A/b?Q=1", "api.example.test", 8443, "/A/b?Q=1"},
        {"http://example.test", "example.test", 80, "/"},
        {"HTTPS://example.test", "example.test", 443, "/"},
        {"http://a.b.c:81/x", "a.b.c", 81, "/x"},
        {"http://[::1]/x", "[::1]", 80, "/x"},
        {"HTTPS://[FE80::1]:8443/A?b=1", "[fe80::1]", 8443, "/A?b=1"},
        {"[::ffff:1.2.3.4]", "[::ffff:1.2.3.4]", 80, "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(urlHost(c.address), c.host) << c.address;
        EXPECT_EQ(urlPort(c.address), c.port) << c.address;
        EXPECT_EQ(urlPath(c.address), c.path) << c.address;
    }
    EXPECT_EQ(urlHost("http://a.b.c:81/x", true), "b.c");
    EXPECT_EQ(urlHost("http://a.b.c:81/x", true, true), "b.c:81");
    EXPECT_EQ(urlHost("http://solo/x", true), "solo");
    EXPECT_EQ(urlHost("http://[::1]:8080/x", false, true), "[::1]:8080");
    EXPECT_EQ(urlHost("http://[::ffff:1.2.3.4]/x", true), "[::ffff:1.2.3.4]");

    EXPECT_EQ(headerValue("Location:  /next  "), "/next");
    EXPECT_EQ(headerValue("X: a:b"), "a:b");
    EXPECT_EQ(headerValue("no colon"), "");
}

TEST(InetAccessCharset, ConvertCharsetDefaultsAndPassage)
{
    std::string from, to;
    EXPECT_EQ(convertCharset(gbkToUtf8(u8"中文"_gbk), &from, &to), u8"中文"_gbk);
    EXPECT_EQ(from, "UTF-8");
    EXPECT_EQ(to, "GBK");
    EXPECT_EQ(convertCharset("\xEF\xBB\xBF" + gbkToUtf8(u8"字"_gbk)), u8"字"_gbk);
    std::string back = "GBK", utf8 = "UTF-8";
    EXPECT_EQ(convertCharset(std::string(u8"中"_gbk), &back, &utf8, 3),
              gbkToUtf8(u8"中"_gbk)); // skips the byte-order mark
}

TEST_F(InetAccessTest, DefaultRequestAndHeaderBlockWrittenBack)
{
    std::string headers;
    InetAccessArgs args;
    args.headers = &headers;
    EXPECT_EQ(InetAccess(url("/cfg?v=1"), args), "hello");
    const std::string expectedBlock =
        "Referer: " + url("/cfg?v=1")
        + "\r\nAccept: */*\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded";
    EXPECT_EQ(headers, expectedBlock);
    EXPECT_EQ(last().raw, "GET /cfg?v=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port())
                              + "\r\nUser-Agent: " + kAgent + "\r\n" + expectedBlock + "\r\n\r\n");
}

TEST_F(InetAccessTest, AgentFromTheCallersHeaders)
{
    std::string headers = "User-Agent: Foo";
    InetAccessArgs args;
    args.headers = &headers;
    InetAccess(url("/"), args);
    EXPECT_EQ(last().header("User-Agent"), "Foo");
    EXPECT_EQ(last().raw.find("Mozilla"), std::string::npos);
    EXPECT_EQ(headers.rfind("User-Agent: Foo\r\nReferer: ", 0), 0u);
}

TEST_F(InetAccessTest, AddressWithoutSchemeUsesHttp)
{
    EXPECT_EQ(InetAccess("127.0.0.1:" + std::to_string(server.port()) + "/list"), "hello");
    EXPECT_EQ(last().target, "/list");
}

TEST_F(InetAccessTest, CookiesLocationAndRawHeaders)
{
    answer = [](const HttpRequest&) {
        return withHeaders("b", {{"Set-Cookie", "a=1; path=/"}, {"Set-Cookie", "b=2; path=/"}, {"Set-Cookie", "c"}});
    };
    std::string returned, raw, location;
    std::string cookies = "z=0; a=9";
    InetAccessArgs args;
    args.returnedCookies = &returned;
    args.rawHeaders = &raw;
    args.location = &location;
    args.cookies = &cookies;
    InetAccess(url("/"), args);
    EXPECT_EQ(last().header("Cookie"), "z=0; a=9");
    EXPECT_EQ(returned, "a=1;b=2;"); // the merge took out its blanks
    EXPECT_EQ(cookies, "a=1; b=2; z=0");
    EXPECT_EQ(raw.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_EQ(location, raw); // no Location line: the raw headers

    answer = [](const HttpRequest&) {
        HttpResponse r = withHeaders("", {{"Location", " /next "}});
        r.status = 301;
        r.reason = "Moved";
        return r;
    };
    std::string empty;
    args.cookies = &empty; // supplied empty: no Cookie line
    args.noRedirect = true;
    InetAccess(url("/"), args);
    EXPECT_EQ(last().header("Cookie"), "");
    EXPECT_EQ(location, "/next");
    EXPECT_EQ(returned, "");
}

TEST_F(InetAccessTest, OwnCookieStoreWhenNoCookiesAreSupplied)
{
    answer = [](const HttpRequest& request) {
        if (request.path == "/set")
            return withHeaders("", {{"Set-Cookie", "inet=1; path=/"}});
        return withHeaders("got=" + request.header("Cookie"), {});
    };
    InetAccess(url("/set"));
    EXPECT_EQ(InetAccess(url("/get")), "got=inet=1");
    std::string cookies;
    InetAccessArgs args;
    args.cookies = &cookies;
    EXPECT_EQ(InetAccess(url("/get"), args), "got=");
}

TEST_F(InetAccessTest, Utf8DetectionRule)
{
    const std::string utf8 = gbkToUtf8(u8"更新内容"_gbk);
    struct Case {
        const char* name;
        std::string body;
        std::string contentType;
        bool converted;
    };
    const Case cases[] = {
        {"marker early in body", "<meta charset=utf-8>" + utf8, "text/html", true},
        {"marker at byte 500", std::string(499, ' ') + "utf-8" + utf8, "text/html", false},
        {"marker late, header says so", std::string(600, ' ') + "utf-8" + utf8, "text/plain; charset=UTF-8", true},
        {"upper-case only", "charset=UTF-8 " + utf8, "text/html", false},
        {"no marker", utf8, "text/plain", false},
    };
    for (const auto& c : cases) {
        answer = [&](const HttpRequest&) { return withHeaders(c.body, {{"Content-Type", c.contentType}}); };
        const std::string result = InetAccess(url("/"));
        EXPECT_EQ(result.find(u8"更新内容"_gbk) != std::string::npos, c.converted) << c.name;
    }
}

TEST_F(InetAccessTest, PostBodyAndProxyMode)
{
    std::string postBytes;
    InetAccessArgs args;
    args.method = 1;
    args.postText = "a=1";
    args.postBytes = &postBytes;
    InetAccess(url("/form"), args);
    EXPECT_EQ(last().method, "POST");
    EXPECT_EQ(last().body, "a=1");
    EXPECT_EQ(postBytes, "a=1");

    InetAccessArgs getWithBody;
    getWithBody.method = 5;
    getWithBody.postText = "q";
    InetAccess(url("/"), getWithBody);
    EXPECT_EQ(last().method, "GET");
    EXPECT_EQ(last().body, "q");

    InetAccessArgs proxied;
    proxied.proxy = "127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ(InetAccess("http://config.invalid/rz1.txt", proxied), "hello");
    EXPECT_EQ(last().target, "http://config.invalid/rz1.txt");
    EXPECT_EQ(InetAccess("http://[::1]/rz1.txt", proxied), "hello");
    EXPECT_EQ(last().target, "http://[::1]/rz1.txt");
    EXPECT_EQ(last().header("Host"), "[::1]");
}

// Bare LF line ends: cookies, the redirect target and the raw headers come
// out line by line, and the next request carries only the cookies.
TEST_F(InetAccessTest, BareLineFeedResponseHeaders)
{
    answer = [](const HttpRequest& request) {
        HttpResponse r;
        if (request.path == "/lf")
            r.rawParts = {{0, "HTTP/1.1 301 Moved\nSet-Cookie: a=1; path=/\nSet-Cookie: b=2; path=/\n"
                              "Location: /next\nContent-Length: 0\n\n"}};
        else
            r.body = "next";
        return r;
    };
    std::string cookies, raw, location;
    InetAccessArgs args;
    args.cookies = &cookies;
    args.rawHeaders = &raw;
    args.location = &location;
    args.noRedirect = true;
    InetAccess(url("/lf"), args);
    EXPECT_EQ(raw, "HTTP/1.1 301 Moved\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2; path=/\r\n"
                   "Location: /next\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(location, "/next");
    EXPECT_EQ(cookies, "a=1; b=2");

    InetAccessArgs next;
    next.cookies = &cookies;
    EXPECT_EQ(InetAccess(url("/next"), next), "next");
    EXPECT_EQ(last().raw, "GET /next HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port())
                              + "\r\nUser-Agent: " + kAgent + "\r\nReferer: " + url("/next")
                              + "\r\nAccept: */*\r\nAccept-Language: zh-cn\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\nCookie: a=1; b=2\r\n\r\n");
}

// No control byte reaches the wire: a cookie holding one is dropped on
// receipt, a store holding one sends nothing, and an address holding one
// travels percent-encoded, in the request line and in the Referer.
TEST_F(InetAccessTest, ControlBytesNeverReachTheWire)
{
    answer = [](const HttpRequest&) {
        HttpResponse r;
        r.rawParts = {{0, "HTTP/1.1 200 OK\r\nSet-Cookie: bad=1\rX-Injected: 1; path=/\r\n"
                          "Set-Cookie: good=1; path=/\r\nContent-Length: 1\r\n\r\nx"}};
        return r;
    };
    std::string cookies, returned;
    InetAccessArgs args;
    args.cookies = &cookies;
    args.returnedCookies = &returned;
    InetAccess(url("/"), args);
    EXPECT_EQ(cookies, "good=1");

    server.clearRequests();
    std::string injected = "a=1\r\nX-Injected: 1";
    args.cookies = &injected;
    EXPECT_EQ(InetAccess(url("/"), args), "");
    EXPECT_TRUE(server.requests().empty());

    answer = [](const HttpRequest&) { return withHeaders("ok", {}); };
    EXPECT_EQ(InetAccess(url("/a\r\nX-Injected: 1")), "ok");
    EXPECT_EQ(last().target, "/a%0D%0AX-Injected:%201");
    EXPECT_EQ(last().header("Referer"), url("/a%0D%0AX-Injected: 1"));
    EXPECT_EQ(last().header("X-Injected"), "");
}

TEST_F(InetAccessTest, FailuresGiveEmptyText)
{
    LoopbackServer closed([](const HttpRequest&) { return HttpResponse{}; });
    ASSERT_TRUE(closed.start());
    const std::string refused = closed.baseUrl() + "/";
    closed.stop();
    std::string location = "kept?", headers;
    InetAccessArgs args;
    args.location = &location;
    args.headers = &headers;
    bool incomplete = false;
    args.incomplete = &incomplete;
    EXPECT_EQ(InetAccess(refused, args), "");
    EXPECT_EQ(location, "kept?");
    EXPECT_FALSE(headers.empty());
    EXPECT_TRUE(incomplete);
    EXPECT_EQ(InetAccess("http:///nohost"), "");

    // A body cut short comes back as far as it arrived, marked incomplete.
    answer = [](const HttpRequest&) {
        HttpResponse r;
        r.rawParts = {{0, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial"}};
        return r;
    };
    EXPECT_EQ(InetAccess(url("/cut"), args), "partial");
    EXPECT_TRUE(incomplete);
    answer = [](const HttpRequest&) { return withHeaders("whole", {}); };
    EXPECT_EQ(InetAccess(url("/whole"), args), "whole");
    EXPECT_FALSE(incomplete);
}
