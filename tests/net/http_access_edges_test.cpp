#include "http_fixture.h"
#include "net/header_lines.h"
#include "net/http_access.h"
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
