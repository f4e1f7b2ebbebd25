// Cost of the text layer over a large page, and of HttpAccess against a
// loopback server beside plain libcurl on the same server.
#include "demo/loopback_server.h"
#include "net/http_access.h"
#include "text/gbk_literal.h"
#include "text/regex_object.h"
#include "text/text.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <curl/curl.h>

using namespace pelizo;

namespace {

// About 1 MB in the listing and search pages' shape. (A function rather than
// a lambda for the static: see text/gbk_literal.h on clang 14.)
std::string makeLargePage()
{
    std::string p(u8"<html><head><meta charset=gbk></head><body><!-- 列表 --><ul>\r\n"_gbk);
    for (int i = 0; p.size() < 1'000'000; ++i) {
        const std::string id = std::to_string(i);
        p += concat({"<li><div class=\"p-thumb\"><img src=\"//img.localhost/lazy.gif\" data-src=\"//img.localhost/p/",
                     id, ".png\" alt=\"\"></div>\r\n<p><a href=\"//dianying.localhost/m/", id,
                     u8".html\" target=\"_blank\" title=\"影片第"_gbk, id, u8"号\">影片第"_gbk, id,
                     u8"号</a></p>\r\n"_gbk, "<h2><a href=\"http://dianying.localhost/m/", id,
                     u8".html\">x</a><span class=\"sStyle\">电影</span></h2></li>\r\n"_gbk});
    }
    p += u8"</ul><!-- 列表 --></body></html>"_gbk;
    return p;
}

const std::string& largePage()
{
    static const std::string page = makeLargePage();
    return page;
}

void BM_TextBetweenAll(benchmark::State& state)
{
    std::vector<std::string> out;
    for (auto _ : state)
        benchmark::DoNotOptimize(textBetweenAll(largePage(), "title=\"", "\"", out));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * largePage().size()));
}
BENCHMARK(BM_TextBetweenAll)->Unit(benchmark::kMillisecond);

// Long runs of double-byte characters, where a search that checks character
// boundaries by walking from the start would grow with the square of the
// size: Chinese markers around Chinese spans. Argument: size in MB.
void BM_TextBetweenAllChinese(benchmark::State& state)
{
    std::string text;
    while (text.size() < (static_cast<size_t>(state.range(0)) << 20))
        text += u8"【第一集】中文字幕中文字幕中文字幕中文字幕【第二集】"_gbk;
    std::vector<std::string> out;
    for (auto _ : state)
        benchmark::DoNotOptimize(textBetweenAll(text, u8"【"_gbk, u8"】"_gbk, out));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TextBetweenAllChinese)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

void runPattern(benchmark::State& state, const char* pattern)
{
    for (auto _ : state) {
        RegexObject regex;
        regex.create(pattern, largePage());
        benchmark::DoNotOptimize(regex.matchCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * largePage().size()));
}

void BM_ListingPattern(benchmark::State& state)
{
    runPattern(state, "data-src=\"(.*?)\"[\\s\\S]*?href=\"(.*?)\".*?title=\"(.*?)\"");
}
BENCHMARK(BM_ListingPattern)->Unit(benchmark::kMillisecond);

void BM_SearchPattern(benchmark::State& state)
{
    runPattern(
        state,
        "<img src=.*?data-src=\"(.*?)\".*?title=\"(.*?)\"[\\s\\S]*?<h2><a href=\"(.*?)\".*?class=\"sStyle\">(.*?)</span");
}
BENCHMARK(BM_SearchPattern)->Unit(benchmark::kMillisecond);

// A catalogue-sized page that declares its charset, as the site's pages do.
std::string makeServedPage()
{
    std::string p(u8"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />"_gbk
                  u8"<title>影片</title></head><body>\r\n"_gbk);
    while (p.size() < 64 * 1024)
        p += u8"<li><a href=\"//dianying.localhost/m/1.html\" title=\"影片\">影片</a></li>\r\n"_gbk;
    return p + "</body></html>";
}

const std::string& servedPage()
{
    static const std::string page = makeServedPage();
    return page;
}

LoopbackServer& pageServer()
{
    static LoopbackServer server([](const HttpRequest&) {
        HttpResponse r;
        r.body = servedPage();
        return r;
    });
    static const bool started = server.start();
    (void)started;
    return server;
}

size_t collect(char* data, size_t size, size_t count, void* sink)
{
    static_cast<std::string*>(sink)->append(data, size * count);
    return size * count;
}

// The same request with libcurl alone: the same header lines, the body
// collected, nothing else.
std::string plainLibcurl(const std::string& url)
{
    CURL* h = curl_easy_init();
    std::string body;
    curl_slist* headers = nullptr;
    for (const char* line :
         {"User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)",
          "Accept: text/html, application/xhtml+xml, */*", "Accept-Encoding: gbk, GB2312", "Accept-Language: zh-cn",
          "Content-Type: application/x-www-form-urlencoded", "Cache-Control: no-cache"})
        headers = curl_slist_append(headers, line);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    curl_easy_perform(h);
    curl_slist_free_all(headers);
    curl_easy_cleanup(h);
    return body;
}

void BM_HttpAccess(benchmark::State& state)
{
    const std::string url = pageServer().baseUrl() + "/page.html";
    for (auto _ : state)
        benchmark::DoNotOptimize(HttpAccess(url));
}
BENCHMARK(BM_HttpAccess)->Unit(benchmark::kMicrosecond);

void BM_PlainLibcurl(benchmark::State& state)
{
    const std::string url = pageServer().baseUrl() + "/page.html";
    for (auto _ : state)
        benchmark::DoNotOptimize(plainLibcurl(url));
}
BENCHMARK(BM_PlainLibcurl)->Unit(benchmark::kMicrosecond);

// Both, call by call, so that both see the same machine at the same time.
// "ratio" is HttpAccess's total time over libcurl's.
void BM_HttpAccessOverPlainLibcurl(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const std::string url = pageServer().baseUrl() + "/page.html";
    Clock::duration ours{}, plain{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(HttpAccess(url));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(plainLibcurl(url));
        const auto t2 = Clock::now();
        ours += t1 - t0;
        plain += t2 - t1;
    }
    state.counters["ratio"] = std::chrono::duration<double>(ours).count()
                            / std::chrono::duration<double>(plain).count();
    state.counters["oursUs"] = std::chrono::duration<double, std::micro>(ours).count()
                             / static_cast<double>(state.iterations());
    state.counters["plainUs"] = std::chrono::duration<double, std::micro>(plain).count()
                              / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HttpAccessOverPlainLibcurl)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

} // namespace
