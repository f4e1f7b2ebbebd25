// The transport seam under the two clients: what it answers arrives through
// libcurl and the clients' own handling as a server's answer would, on every
// connection of a transfer, and with no responder installed the network is
// used again. The hosts are .invalid names: nothing may look them up.
#include "net/testing/transport_seam.h"
#include "demo/loopback_server.h"
#include "net/http_access.h"
#include "net/inet_access.h"
#include "text/gbk_literal.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace pelizo;

namespace {

// A page in UTF-8 ("中文" as its bytes; the test's own literals are code
// page 936), which HttpAccess decodes by its declaration.
const std::string kUtf8Page = "<meta charset=\"utf-8\">\xE4\xB8\xAD\xE6\x96\x87";

std::string answer(const std::string& statusLine, const std::string& headers, const std::string& body)
{
    return statusLine + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Answers a redirect to /next on another host and port for every address
// but /next itself, and records each address it was asked for.
class RedirectingSeam {
public:
    RedirectingSeam()
        : seam_([this](const std::string& url) {
              urls.push_back(url);
              if (url.size() >= 5 && url.compare(url.size() - 5, 5, "/next") == 0)
                  return answer("HTTP/1.1 200 OK", "Set-Cookie: hop=2; path=/\r\n", "arrived");
              return answer("HTTP/1.1 302 Found",
                            "Location: http://elsewhere.invalid:8081/next\r\nSet-Cookie: first=1\r\n", "moved");
          })
    {
    }
    std::vector<std::string> urls;

private:
    ScopedTransportSeam seam_;
};

} // namespace

TEST(TransportSeam, DeliversStatusHeadersCookiesAndDecodedBody)
{
    std::vector<std::string> urls;
    ScopedTransportSeam seam([&](const std::string& url) {
        urls.push_back(url);
        return answer("HTTP/1.1 203 Fine", "Content-Type: text/html\r\nset-cookie: s=9; path=/\r\n", kUtf8Page);
    });
    std::string cookies = "a=1", received, headers, status, raw;
    bool incomplete = true;
    HttpAccessArgs args;
    args.cookies = &cookies;
    args.receivedCookies = &received;
    args.responseHeaders = &headers;
    args.errorText = &status;
    args.responseBody = &raw;
    args.incomplete = &incomplete;
    EXPECT_EQ(HttpAccess("http://films.invalid/list?x=1", args), u8"<meta charset=\"utf-8\">中文"_gbk);
    EXPECT_EQ(status, "203 Fine");
    EXPECT_EQ(headers.rfind("HTTP/1.1 203 Fine\r\n", 0), 0u);
    EXPECT_NE(headers.find("Set-Cookie: s=9; path=/\r\n"), std::string::npos);
    EXPECT_EQ(raw, kUtf8Page);
    EXPECT_EQ(received, "s=9; a=1"); // merged
    EXPECT_EQ(cookies, "s=9; a=1");
    EXPECT_FALSE(incomplete);
    EXPECT_EQ(urls, std::vector<std::string>{"http://films.invalid/list?x=1"});
}

TEST(TransportSeam, FollowedRedirectOpensAFreshConnectionOnTheSeam)
{
    RedirectingSeam seam;
    std::string status, location;
    HttpAccessArgs args;
    args.errorText = &status;
    args.location = &location;
    EXPECT_EQ(HttpAccess("http://start.invalid/first", args), "arrived");
    EXPECT_EQ(status, "200 OK");
    EXPECT_EQ(seam.urls,
              (std::vector<std::string>{"http://start.invalid/first", "http://elsewhere.invalid:8081/next"}));

    // Not followed: the redirect itself is the answer.
    seam.urls.clear();
    args.noRedirect = true;
    EXPECT_EQ(HttpAccess("http://start.invalid/first", args), "moved");
    EXPECT_EQ(status, "302 Found");
    EXPECT_EQ(location, "http://elsewhere.invalid:8081/next");
    EXPECT_EQ(seam.urls.size(), 1u);
}

TEST(TransportSeam, InetAccessThroughANamedProxyLooksNothingUp)
{
    RedirectingSeam seam;
    std::string raw, returned;
    InetAccessArgs args;
    args.proxy = "proxy.invalid:3128";
    args.rawHeaders = &raw;
    args.returnedCookies = &returned;
    EXPECT_EQ(InetAccess("http://start.invalid/first", args), "arrived");
    EXPECT_EQ(raw.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_EQ(returned, "hop=2");
    EXPECT_EQ(seam.urls.size(), 2u);
}

// Answers and requests beyond what a socket pair buffers go through a
// feeder, in both directions at once, without waiting on each other.
TEST(TransportSeam, LargeAnswerAndLargeRequestBothGetThrough)
{
    const std::string body(8u * 1024 * 1024, 'x');
    ScopedTransportSeam seam([&](const std::string&) { return answer("HTTP/1.1 200 OK", "", body); });
    bool incomplete = true;
    HttpAccessArgs args;
    args.method = 1;
    args.body = std::string(2u * 1024 * 1024, 'p');
    args.incomplete = &incomplete;
    args.timeoutSeconds = 20;
    EXPECT_EQ(HttpAccess("http://big.invalid/", args).size(), body.size());
    EXPECT_FALSE(incomplete);
}

TEST(TransportSeam, WithoutAResponderTheNetworkIsUsedAgain)
{
    LoopbackServer server([](const HttpRequest&) {
        HttpResponse response;
        response.body = "from the server";
        return response;
    });
    ASSERT_TRUE(server.start());
    {
        ScopedTransportSeam seam([](const std::string&) { return answer("HTTP/1.1 200 OK", "", "from the seam"); });
        EXPECT_EQ(HttpAccess(server.baseUrl() + "/"), "from the seam");
        EXPECT_TRUE(server.requests().empty());
    }
    EXPECT_EQ(HttpAccess(server.baseUrl() + "/"), "from the server");
    EXPECT_EQ(server.requests().size(), 1u);
}
