// Parse cost of each scraper over demo pages made in memory (no network):
// the demo's own pages, then the same pages grown to 1, 4 and 16 MB, whose
// times should grow with their size and no faster.
#include "demo/catalogue.h"
#include "demo/catalogue_pages.h"
#include "scrape/film_scraper.h"
#include "scrape/listing_scraper.h"
#include "scrape/search_scraper.h"
#include "scrape/series_scraper.h"
#include "text/gbk_literal.h"
#include "text/text.h"

#include <benchmark/benchmark.h>
#include <map>

using namespace pelizo;

namespace {

// Built once on the first call and shared by every demo page, so each page names the same hosts.
const demo::SiteHosts& hosts()
{
    static const demo::SiteHosts h{"dianying.localhost:18080", "tv.localhost:18080", "img.localhost:18080",
                                   "localhost:18080"};
    return h;
}

const demo::Title& seriesWith80Episodes()
{
    const demo::Title* show = demo::findTitle(2044);
    return *show;
}

// Kind 0 is the listing page, 1 the search page, 2 the first film and anything else the series.
// parse and largePage use the same codes.
std::string demoPage(int kind)
{
    switch (kind) {
    case 0:
        return demo::listingPage(hosts(), false, "", "", 2);
    case 1:
        // The search term is passed as GBK bytes.
        return demo::searchPage(hosts(), std::string(u8"长安"_gbk));
    case 2:
        return demo::filmPage(hosts(), demo::films().front());
    default:
        return demo::seriesPage(hosts(), seriesWith80Episodes());
    }
}

// The page with the text between every `open` and the `close` after it
// repeated until the page holds about `bytes` bytes: more listing entries,
// search hits, film sources or episodes, in the page's own shape.
std::string grown(const std::string& page, const std::string& open, const std::string& close, size_t bytes)
{
    struct Region {
        size_t from, to;
    };
    std::vector<Region> regions;
    size_t unit = 0;
    // findText positions are 1-based here: the search starts at 1, -1 means not found, and each
    // position found is stored less one as a 0-based offset.
    for (long at = 1;;) {
        const long o = findText(page, open, at);
        if (o == -1)
            break;
        const long from = o + static_cast<long>(open.size());
        const long c = findText(page, close, from);
        if (c == -1)
            break;
        regions.push_back({static_cast<size_t>(from - 1), static_cast<size_t>(c - 1)});
        // unit is the total size of all repeatable regions, so one more repetition of every region
        // adds unit bytes to the page.
        unit += static_cast<size_t>(c - from);
        at = c + static_cast<long>(close.size());
    }
    // For example, a 20,000-byte page with unit 5,000 and a 1 MB target (1,048,576) gives
    // (1,048,576 - 20,000) / 5,000 + 1 = 206 copies, about 1,045,000 bytes. A page already that
    // large, or one with no region, gets 1 copy and comes back unchanged.
    const size_t times = bytes > page.size() && unit > 0 ? (bytes - page.size()) / unit + 1 : 1;
    std::string out;
    size_t copied = 0;
    for (const auto& r : regions) {
        // The text before each region is copied once and the region is copied `times` times.
        // copied then skips the original region, so each close marker and what follows it appear
        // only once.
        out.append(page, copied, r.from - copied);
        for (size_t i = 0; i < times; ++i)
            out.append(page, r.from, r.to - r.from);
        copied = r.to;
    }
    out.append(page, copied, std::string::npos);
    return out;
}

const std::string& largePage(int kind, int megabytes)
{
    // Grown pages are cached per kind and size, so repeated benchmark runs reuse them instead of
    // growing them again. An empty string means not built yet, and returned references stay valid
    // because map entries do not move.
    static std::map<std::pair<int, int>, std::string> pages;
    auto& page = pages[{kind, megabytes}];
    if (!page.empty())
        return page;
    // Megabytes to bytes: 16 << 20 = 16,777,216.
    const size_t bytes = static_cast<size_t>(megabytes) << 20;
    switch (kind) {
    case 0:
        page = grown(demoPage(0), "<ul class=\"p-list\">\r\n", "</ul>", bytes);
        break;
    case 1:
        // The close marker is converted to GBK with the _gbk literal.
        page = grown(demoPage(1), "<div class=\"s-result\">\r\n<ul>\r\n",
                     std::string(u8"</ul>\r\n</div>\r\n<!--第1个广告"_gbk), bytes);
        break;
    case 2:
        page = grown(demoPage(2), "<div class=\"s-play\">\r\n<ul>\r\n", "</ul>", bytes);
        break;
    default:
        page = grown(demoPage(3), "<div class=\"ep-list\">\r\n", "</div>", bytes);
        break;
    }
    return page;
}

// One scraper's whole parse of a page, as its fetching routine does it.
size_t parse(int kind, const std::string& page)
{
    // Returns what the parse found: listing items, search results, the count parseFilmSources
    // returns, or the episodes summed over all series sources.
    switch (kind) {
    case 0: {
        std::vector<ListingItem> items;
        parseListingPage(page, items);
        return items.size();
    }
    case 1: {
        std::vector<SearchResult> results;
        parseSearchPage(page, results);
        return results.size();
    }
    case 2: {
        FilmDetail detail;
        std::vector<FilmSource> sources;
        parseFilmInfo(page, detail);
        return static_cast<size_t>(parseFilmSources(page, sources));
    }
    default: {
        SeriesDetail detail;
        std::vector<SeriesSource> sources;
        parseSeriesInfo(page, detail);
        parseSeriesSources(page, sources);
        size_t episodes = 0;
        for (const auto& s : sources)
            episodes += s.episodes.size();
        return episodes;
    }
    }
}

void run(benchmark::State& state, int kind, const std::string& page)
{
    size_t found = 0;
    // DoNotOptimize keeps each parse from being dropped; found keeps the last iteration's count
    // for the counter below.
    for (auto _ : state)
        benchmark::DoNotOptimize(found = parse(kind, page));
    // Bytes processed give a throughput. If the times grow with size and no faster, this rate
    // stays about level across 1, 4 and 16 MB.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
    state.counters["found"] = static_cast<double>(found);
    state.counters["pageKB"] = static_cast<double>(page.size()) / 1024.0;
}

// Each page is built before run starts its timed loop, so building it is not timed.
void BM_ListingPage(benchmark::State& state) { run(state, 0, demoPage(0)); }
void BM_SearchPage(benchmark::State& state) { run(state, 1, demoPage(1)); }
void BM_FilmPage(benchmark::State& state) { run(state, 2, demoPage(2)); }
void BM_SeriesPageWith80Episodes(benchmark::State& state) { run(state, 3, demoPage(3)); }
BENCHMARK(BM_ListingPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilmPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeriesPageWith80Episodes)->Unit(benchmark::kMicrosecond);

// state.range(0) is the Arg below, the page size in MB, and it picks the cached page.
void BM_LargeListing(benchmark::State& state) { run(state, 0, largePage(0, static_cast<int>(state.range(0)))); }
void BM_LargeSearch(benchmark::State& state) { run(state, 1, largePage(1, static_cast<int>(state.range(0)))); }
void BM_LargeFilm(benchmark::State& state) { run(state, 2, largePage(2, static_cast<int>(state.range(0)))); }
void BM_LargeSeries(benchmark::State& state) { run(state, 3, largePage(3, static_cast<int>(state.range(0)))); }
// Arguments: page size in MB.
BENCHMARK(BM_LargeListing)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeSearch)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeFilm)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeSeries)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace
