// The HTTP fault matrix: every broken, hostile or slow answer a server can
// give, against both web clients and the poster download. Each row must end
// without a crash, within the client's own limits, with its described result.
// The rows run side by side, so the whole table takes about as long as its
// slowest row.
#include "demo/loopback_server.h"
#include "net/download.h"
#include "net/http_access.h"
#include "net/inet_access.h"
#include "text/codepage.h"
#include "text/gbk_literal.h"

#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <map>

using namespace pelizo;

namespace {

using Clock = std::chrono::steady_clock;

// What a result must be: a description for the failure message and a test.
struct Expect {
    // Shown in the failure message; holds decides whether a result passes.
    std::string what;
    std::function<bool(const std::string&)> holds;
};

Expect exactly(const std::string& text)
{
    // The message quotes at most the first 60 characters, plus the full size, so a 64 MB
    // expectation stays readable.
    return {"\"" + text.substr(0, 60) + "\" (" + std::to_string(text.size()) + " bytes)",
            [text](const std::string& got) { return got == text; }};
}

const Expect kEmpty = exactly("");

// `unit` repeated between `least` and `most` times.
Expect repeated(const std::string& unit, size_t least, size_t most)
{
    return {"\"" + unit + "\" x " + std::to_string(least) + ".." + std::to_string(most), [=](const std::string& got) {
                // Passes only whole units whose count lies within [least, most], each unit equal.
                // Example: "aaa" with unit "a" and range 1..99 passes; 100 'a' or an empty text
                // fails.
                if (got.size() % unit.size() != 0 || got.size() / unit.size() < least
                    || got.size() / unit.size() > most)
                    return false;
                for (size_t i = 0; i < got.size(); i += unit.size())
                    if (got.compare(i, unit.size(), unit) != 0)
                        return false;
                return true;
            }};
}

Expect containsAllNot(std::vector<std::string> present, std::vector<std::string> absent)
{
    // Each piece in `present` must occur somewhere, and no piece in `absent` may occur.
    return {"a text holding the expected pieces", [=](const std::string& got) {
                for (const auto& p : present)
                    if (got.find(p) == std::string::npos)
                        return false;
                for (const auto& a : absent)
                    if (got.find(a) != std::string::npos)
                        return false;
                return true;
            }};
}

struct HttpOutcome {
    Expect result;
    // What HttpAccess writes through errorText: one of the error texts, the status line's "200
    // OK", or nothing.
    std::string status; // argument 16
    // Whether the client flagged the transfer as cut short.
    bool incomplete;
};

struct InetOutcome {
    Expect result;
    bool incomplete;
};

struct Row {
    std::string name;
    HttpResponse answer;
    HttpOutcome http;
    InetOutcome inet;
    Expect download;
    int timeoutSeconds = 1; // HttpAccess's argument 14; the others get as much idle time
};

// HttpAccess's two error texts, encoded in GBK. In the table, 711 goes with the refused connection
// and 712 with every other answer that yields no page.
const std::string k711(u8"711 发送请求失败!"_gbk);
const std::string k712(u8"712 服务器未响应!"_gbk);
const std::string kOkHead = "HTTP/1.1 200 OK\r\n";

// Sends the parts as given. With `reset` set, the connection is reset after the last part instead
// of closed.
HttpResponse raw(std::vector<HttpResponse::Part> parts, bool reset = false)
{
    HttpResponse r;
    r.rawParts = std::move(parts);
    r.resetAtEnd = reset;
    return r;
}

HttpResponse redirectTo(const std::string& target)
{
    HttpResponse r;
    r.status = 302;
    r.reason = "Found";
    r.headers = {{"Location", target}};
    r.body = "moved";
    return r;
}

// A head, then `count` pieces of `bytes`, each after `delayMs`.
HttpResponse drip(const std::string& head, const std::string& bytes, int delayMs, int count)
{
    // A part's first value is a delay in milliseconds. A third value repeats the bytes: 1600 ×
    // 65536 is the 104857600 bytes of the 100 MB row.
    std::vector<HttpResponse::Part> parts{{0, head}};
    for (int i = 0; i < count; ++i)
        parts.push_back({delayMs, bytes});
    return raw(std::move(parts));
}

std::vector<Row> faultRows()
{
    // 64 MiB, 67108864 bytes: a larger body is expected cut to exactly this many bytes.
    const size_t cap = 64u << 20;
    const std::string chinese(u8"中文页面"_gbk);
    const std::string utf8Label = "<meta charset=utf-8>";
    std::vector<Row> rows;
    // The refused row gets no answer from the server; its address is the stopped server's.
    rows.push_back({"refused", {}, {kEmpty, k711, true}, {kEmpty, true}, kEmpty});
    rows.push_back({"closed without an answer", raw({{0, ""}}), {kEmpty, k712, true}, {kEmpty, true}, kEmpty});
    // The 60 s pause after half a status line is far past every limit, so a deadline has to end
    // the call.
    rows.push_back(
        {"half a status line", raw({{0, "HTTP/1.1 2"}, {60000, ""}}), {kEmpty, k712, true}, {kEmpty, true}, kEmpty});
    // 1000000 header lines of 109 bytes each, about 109 MB, with no blank line ending the head.
    rows.push_back({"headers that never end",
                    raw({{0, kOkHead}, {0, "X-Pad: " + std::string(100, 'a') + "\r\n", 1000000}}),
                    {kEmpty, k712, true},
                    {kEmpty, true},
                    kEmpty});
    // Each line comes 300 ms after the last, within the idle limit, but 60 of them take 18 s. Only
    // an overall deadline stops this.
    rows.push_back({"headers dripping past the deadline",
                    drip(kOkHead, "X-A: 1\r\n", 300, 60),
                    {kEmpty, k712, true},
                    {kEmpty, true},
                    kEmpty});
    // The 4 s pause is longer than the 1 s time-out, so only the 3 bytes sent first arrive,
    // flagged incomplete.
    rows.push_back({"body slower than the time-out",
                    raw({{0, kOkHead + "Content-Length: 10\r\n\r\nabc"}, {4000, "defghij"}}),
                    {exactly("abc"), "200 OK", true},
                    {exactly("abc"), true},
                    kEmpty});
    // One byte every 300 ms out of 100 promised. Any count from 1 to 99 passes, since how many
    // arrive before the deadline depends on timing.
    rows.push_back({"body dripping past the deadline",
                    drip(kOkHead + "Content-Length: 100\r\n\r\n", "a", 300, 60),
                    {repeated("a", 1, 99), "200 OK", true},
                    {repeated("a", 1, 99), true},
                    kEmpty});
    rows.push_back({"reset mid-body",
                    raw({{0, kOkHead + "Content-Length: 1000\r\n\r\n0123456789"}, {500, ""}}, true),
                    {exactly("0123456789"), "200 OK", true},
                    {exactly("0123456789"), true},
                    kEmpty});
    // "zz" is not a hex chunk size, so only the first chunk, "hello", is kept.
    rows.push_back({"invalid chunked encoding",
                    raw({{0, kOkHead + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nzz\r\nmore\r\n"}}),
                    {exactly("hello"), "200 OK", true},
                    {exactly("hello"), true},
                    kEmpty});
    rows.push_back({"Content-Length larger than the body",
                    raw({{0, kOkHead + "Content-Length: 100\r\n\r\npartial"}}),
                    {exactly("partial"), "200 OK", true},
                    {exactly("partial"), true},
                    kEmpty});
    // This row gets 10 s, because sending 100 MB over loopback needs more than the default second.
    rows.push_back({"a 100 MB body",
                    raw({{0, kOkHead + "Content-Length: 104857600\r\n\r\n"}, {0, std::string(65536, 'x'), 1600}}),
                    {repeated("x", cap, cap), "200 OK", true},
                    {repeated("x", cap, cap), true},
                    kEmpty,
                    10});
    // 160 × 65536 bytes, 10485760, in a single header line.
    rows.push_back({"a 10 MB header line",
                    raw({{0, kOkHead + "X-Big: "}, {0, std::string(65536, 'a'), 160}, {0, "\r\n\r\nbody"}}),
                    {kEmpty, k712, true},
                    {kEmpty, true},
                    kEmpty});
    // /loop redirects to itself, from the answers map in the test.
    rows.push_back({"redirect loop", redirectTo("/loop"), {kEmpty, k712, true}, {kEmpty, true}, kEmpty});
    rows.push_back({"redirect to a non-http scheme",
                    redirectTo("ftp://127.0.0.1/file"),
                    {kEmpty, k712, true},
                    {kEmpty, true},
                    kEmpty});
    // libcurl refuses a header line holding a NUL as a broken answer.
    rows.push_back({"NUL byte in a header line",
                    raw({{0, kOkHead + std::string("X-Nul: a\0b\r\nContent-Length: 2\r\n\r\nab", 30)}}),
                    {kEmpty, k712, true},
                    {kEmpty, true},
                    kEmpty});
    // Seven bytes with two NULs. Both web clients give only "ab", up to the first NUL, and do not
    // flag it. The download keeps all seven bytes.
    const std::string nulBody("ab\0cd\0e", 7);
    rows.push_back({"NUL bytes in the body",
                    raw({{0, kOkHead + "Content-Length: 7\r\n\r\n" + nulBody}}),
                    {exactly("ab"), "200 OK", false},
                    {exactly("ab"), false},
                    exactly(nulBody)});
    // A charset no decoder knows: every reader gets the page byte for byte.
    const std::string unknown = "<meta charset=x-no-such-charset>" + chinese;
    rows.push_back({"unknown charset",
                    raw({{0, kOkHead + "\r\n" + unknown}}),
                    {exactly(unknown), "200 OK", false},
                    {exactly(unknown), false},
                    exactly(unknown)});
    // Stray bytes after the GBK text pass unchanged through all three readers.
    const std::string badGbk = "<meta charset=gbk>" + chinese + "\x81\x20\xFF\x80\xFE";
    rows.push_back({"invalid GBK",
                    raw({{0, kOkHead + "\r\n" + badGbk}}),
                    {exactly(badGbk), "200 OK", false},
                    {exactly(badGbk), false},
                    exactly(badGbk)});
    // Broken UTF-8 under a utf-8 label. The clients must keep the label, "ok" and the GBK bytes of
    // the text, which the page sent as UTF-8, and drop the stray 0xFF. The download stays byte for
    // byte.
    const std::string badUtf8 = utf8Label + "\xC3" + "ok\xFF\xE4\xB8" + gbkToUtf8(chinese) + "\xF0\x9F";
    const Expect readableUtf8 = containsAllNot({utf8Label, "ok", chinese}, {"\xFF"});
    rows.push_back({"invalid UTF-8 under a utf-8 label",
                    raw({{0, kOkHead + "\r\n" + badUtf8}}),
                    {readableUtf8, "200 OK", false},
                    {readableUtf8, false},
                    exactly(badUtf8)});
    // GBK bytes under a utf-8 label are not passed on: a "?" must appear and the GBK text must
    // not. The download keeps them.
    const std::string gbkAsUtf8 = utf8Label + chinese;
    const Expect noGbkLeft = containsAllNot({utf8Label, "?"}, {chinese});
    rows.push_back({"GBK bytes under a utf-8 label",
                    raw({{0, kOkHead + "\r\n" + gbkAsUtf8}}),
                    {noGbkLeft, "200 OK", false},
                    {noGbkLeft, false},
                    exactly(gbkAsUtf8)});
    // "HTTP/OK" is not a usual status line. The body is still kept, the status is empty, and
    // nothing is flagged.
    rows.push_back({"status line of seven characters",
                    raw({{0, "HTTP/OK\r\n\r\nshort"}}),
                    {exactly("short"), "", false},
                    {exactly("short"), false},
                    kEmpty});
    return rows;
}

struct Observed {
    std::string result;
    std::string status;
    bool incomplete = false;
    double seconds = 0;
};

template <typename F>
Observed timed(F&& call)
{
    const auto start = Clock::now();
    Observed o = call();
    o.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return o;
}

} // namespace

TEST(HttpFaultMatrix, BothClientsAndThePosterDownload)
{
    const std::vector<Row> rows = faultRows();
    // Each row is served at /row/<index>, /loop at itself, and any other path gets 404.
    std::map<std::string, HttpResponse> answers{{"/loop", redirectTo("/loop")}};
    for (size_t i = 0; i < rows.size(); ++i)
        answers["/row/" + std::to_string(i)] = rows[i].answer;
    LoopbackServer server([&answers](const HttpRequest& request) {
        const auto it = answers.find(request.path);
        return it == answers.end() ? HttpResponse{404, "Not Found"} : it->second;
    });
    ASSERT_TRUE(server.start());
    // Started only to get an address and stopped right away. The refused row connects there.
    LoopbackServer closed([](const HttpRequest&) { return HttpResponse{}; });
    ASSERT_TRUE(closed.start());
    const std::string refusedBase = closed.baseUrl();
    closed.stop();

    // row points into `rows`, which lives until the test ends, after every future is waited on.
    struct Running {
        const Row* row;
        std::future<Observed> http, inet, download;
    };
    std::vector<Running> running;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const std::string address = (row.name == "refused" ? refusedBase : server.baseUrl()) + "/row/"
                                  + std::to_string(i);
        // The idle limit is the row's time-out, and the second limit is three times it. Example:
        // 10 s gives 10000 ms and 30000 ms, matching the 3 × timeoutSeconds bound checked below.
        const long idleMs = row.timeoutSeconds * 1000L;
        const TransferLimits limits{idleMs, 3 * idleMs};
        Running r{&row, {}, {}, {}};
        // std::launch::async gives each call its own thread, so all three clients of all rows run
        // together.
        r.http = std::async(std::launch::async, [address, &row] {
            return timed([&] {
                Observed o;
                HttpAccessArgs args;
                args.timeoutSeconds = row.timeoutSeconds;
                args.errorText = &o.status;
                args.incomplete = &o.incomplete;
                o.result = HttpAccess(address, args);
                return o;
            });
        });
        r.inet = std::async(std::launch::async, [address, limits] {
            return timed([&] {
                Observed o;
                InetAccessArgs args;
                args.limits = limits;
                args.incomplete = &o.incomplete;
                o.result = InetAccess(address, args);
                return o;
            });
        });
        r.download = std::async(std::launch::async, [address, limits] {
            return timed([&] {
                Observed o;
                o.result = downloadBytes(address, limits);
                return o;
            });
        });
        running.push_back(std::move(r));
    }

    // Beyond its own limit a client may take scheduling slack, never more.
    constexpr double kSlack = 2.5;
    // get() blocks until that call ends. Waiting in row order still takes only as long as the
    // slowest call.
    for (auto& r : running) {
        const Row& row = *r.row;
        const Observed http = r.http.get();
        EXPECT_TRUE(row.http.result.holds(http.result))
            << row.name << ": HttpAccess gave " << http.result.size() << " bytes, wanted " << row.http.result.what;
        EXPECT_EQ(http.status, row.http.status) << row.name;
        EXPECT_EQ(http.incomplete, row.http.incomplete) << row.name;
        // HttpAccess's bound is its time-out times kHttpAccessDeadlineFactor, plus the slack.
        EXPECT_LT(http.seconds, row.timeoutSeconds * kHttpAccessDeadlineFactor + kSlack) << row.name;

        const double inetLimit = 3.0 * row.timeoutSeconds + kSlack;
        const Observed inet = r.inet.get();
        EXPECT_TRUE(row.inet.result.holds(inet.result))
            << row.name << ": InetAccess gave " << inet.result.size() << " bytes, wanted " << row.inet.result.what;
        EXPECT_EQ(inet.incomplete, row.inet.incomplete) << row.name;
        EXPECT_LT(inet.seconds, inetLimit) << row.name;

        const Observed download = r.download.get();
        EXPECT_TRUE(row.download.holds(download.result))
            << row.name << ": downloadBytes gave " << download.result.size() << " bytes, wanted " << row.download.what;
        // The download has the same limits as InetAccess, so it is held to the same bound.
        EXPECT_LT(download.seconds, inetLimit) << row.name;
    }
}
