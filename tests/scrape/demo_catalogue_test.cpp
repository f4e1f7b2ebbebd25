// The scrapers against the demo site on loopback: every listing filter with
// its page count, Chinese search, every field of film and series pages, and
// the parse services' videos from the demo's data folder.
#include "demo/catalogue.h"
#include "demo/demo_site.h"
#include "demo/media.h"
#include "scrape/film_scraper.h"
#include "scrape/listing_filters.h"
#include "scrape/listing_scraper.h"
#include "scrape/search_scraper.h"
#include "scrape/series_scraper.h"
#include "text/gbk_literal.h"
#include "text/text.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace pelizo;

namespace {

// Fixture shared by the whole suite: one demo site is started before the first test and deleted
// after the last, so every test sends its requests to the same site and the same three hosts.
class DemoCatalogueTest : public ::testing::Test {
protected:
    // If start() fails, ASSERT_TRUE returns from this function before hosts is filled, so the
    // tests that follow get empty host names.
    static void SetUpTestSuite()
    {
        site = new demo::DemoSite();
        ASSERT_TRUE(site->start());
        // The order matches CatalogueHosts: the film host serves category 1, the series host
        // serves category 2, and the search host serves searches.
        hosts = {site->host("dianying"), site->host("tv"), site->host("so")};
    }
    static void TearDownTestSuite()
    {
        delete site;
        site = nullptr;
    }
    static demo::DemoSite* site;
    static CatalogueHosts hosts;
};

// Static members need one definition outside the class; site stays null until SetUpTestSuite runs.
demo::DemoSite* DemoCatalogueTest::site = nullptr;
CatalogueHosts DemoCatalogueTest::hosts;

} // namespace

TEST_F(DemoCatalogueTest, EveryFilterListsItsTitlesWithTheRightPageCount)
{
    for (int category : {1, 2}) {
        const bool series = category == 2;
        for (const auto& type : typeFilterItems(category))
            for (const auto& year : yearFilterItems(category)) {
                std::vector<const demo::Title*> expected;
                demo::filterTitles(series, type.code, year.code, expected);
                // The listings hold 35 titles per page, so this rounds up: 71 matching titles give
                // (71 + 34) / 35 = 3 pages, and 0 titles give 0 pages.
                const int pages = static_cast<int>((expected.size() + 34) / 35);
                std::vector<ListingItem> items;
                const std::string where = std::to_string(category) + "/" + type.code + "/" + year.code;
                // Asks for the last page, or for page 1 when no title matches. The returned count
                // must equal the page count, which is 0 for an empty filter.
                EXPECT_EQ(fetchListingPage(hosts, category, type.code, year.code, pages == 0 ? 1 : pages, items), pages)
                    << where;
                // The last page holds the rest: with 71 titles, page 3 holds 71 − 35·2 = 1 entry.
                EXPECT_EQ(items.size(), expected.empty() ? 0 : expected.size() - 35 * (pages - 1)) << where;
                // With more than one page, page 1 must be full and must start with the first
                // expected title. rfind(prefix, 0) == 0 is a prefix test: series links point at
                // the tv host and film links at the dianying host.
                if (pages > 1) {
                    EXPECT_EQ(fetchListingPage(hosts, category, type.code, year.code, 1, items), pages) << where;
                    ASSERT_EQ(items.size(), 35u) << where;
                    EXPECT_EQ(items[0].title, expected[0]->name) << where;
                    EXPECT_EQ(items[0].detailUrl.rfind(series ? "http://t" : "http://d", 0), 0u) << where;
                }
            }
    }
    // With no filter the demo gives 5 film pages and 3 series pages; page 4 of the series lies
    // past the end, so the call returns 0 and leaves no items.
    std::vector<ListingItem> items;
    EXPECT_EQ(fetchListingPage(hosts, 1, "", "", 1, items), 5);
    EXPECT_EQ(fetchListingPage(hosts, 2, "", "", 1, items), 3);
    EXPECT_EQ(fetchListingPage(hosts, 2, "", "", 4, items), 0);
    EXPECT_TRUE(items.empty());
}

TEST_F(DemoCatalogueTest, ChineseKeywordsFindTitles)
{
    std::vector<SearchResult> results;
    searchTitles(hosts, std::string(u8"长安"_gbk), results);
    ASSERT_EQ(results.size(), 5u); // the rest stand after the advertisement
    for (const auto& r : results)
        EXPECT_NE(r.title.find(u8"长安"_gbk), std::string::npos);
    // The first hit of this keyword is a film; the next search checks the series kind and the
    // series host.
    EXPECT_EQ(results[0].kind, u8"电影"_gbk);

    searchTitles(hosts, std::string(u8"故园之恋"_gbk), results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].kind, u8"电视剧"_gbk);
    EXPECT_EQ(results[0].detailUrl.rfind("http://t", 0), 0u);

    // An empty keyword and an unknown title both clear the results left by the previous search.
    searchTitles(hosts, "", results);
    EXPECT_TRUE(results.empty());
    searchTitles(hosts, std::string(u8"没有这个片名"_gbk), results);
    EXPECT_TRUE(results.empty());
}

TEST_F(DemoCatalogueTest, FilmAndSeriesPagesReadWhole)
{
    for (const auto& film : demo::films()) {
        const std::string url = "http://" + site->host("dianying") + "/m/" + std::to_string(film.id) + ".html";
        FilmDetail d;
        ASSERT_TRUE(scrapeFilmInfo(url, d)) << url;
        EXPECT_EQ(d.title, film.name);
        EXPECT_EQ(d.year, std::to_string(film.year));
        EXPECT_EQ(d.director, film.director);
        // The scraped cast lists every name followed by the separator, the last one included.
        std::string cast;
        for (const auto& name : film.cast)
            cast += concat({name, u8"、"_gbk});
        EXPECT_EQ(d.cast, cast);
        EXPECT_FALSE(d.synopsis.empty());
        std::vector<FilmSource> sources;
        EXPECT_EQ(scrapeFilmSources(url, sources), static_cast<int>(film.platforms.size())) << url;
    }
    for (const auto& show : demo::series()) {
        const std::string url = "http://" + site->host("tv") + "/tv/" + std::to_string(show.id) + ".html";
        SeriesDetail d;
        ASSERT_TRUE(scrapeSeriesInfo(url, d)) << url;
        EXPECT_EQ(d.title, show.name);
        // An unfinished show with 12 episodes reads 更新至第12集; a finished show uses the 全 prefix
        // before the number.
        EXPECT_EQ(d.episodeCount,
                  concat({show.finished ? u8"全"_gbk : u8"更新至第"_gbk, std::to_string(show.episodes), u8"集"_gbk}));
        EXPECT_EQ(d.cast.empty(), false);
        std::vector<SeriesSource> sources;
        ASSERT_EQ(scrapeSeriesSources(url, sources), static_cast<int>(show.platforms.size())) << url;
        // Sources come in the order of show.platforms. Each holds one link per episode, and the
        // last link has no query and ends in "-<episodes>.html".
        for (size_t s = 0; s < sources.size(); ++s) {
            EXPECT_EQ(sources[s].name, demo::platforms()[static_cast<size_t>(show.platforms[s])].name);
            ASSERT_EQ(sources[s].episodes.size(), static_cast<size_t>(show.episodes)) << url;
            EXPECT_EQ(sources[s].episodes.back().find('?'), std::string::npos);
            EXPECT_NE(sources[s].episodes.back().find("-" + std::to_string(show.episodes) + ".html"),
                      std::string::npos);
        }
    }
}

// The videos come from the copy the build leaves in share/pelizo-demo/media,
// found from where the test program stands as an installed demo site finds
// /usr/share/pelizo-demo/media: whole, and in the byte ranges MediaSource asks.
TEST_F(DemoCatalogueTest, ParseServicesServeTheVideosOfTheDataFolder)
{
    ASSERT_FALSE(demo::demoMediaFolder().empty()) << "no share/pelizo-demo/media at or above the test program";
    // The expected bytes come from the source copy named by PELIZO_DEMO_MEDIA_SOURCE and are
    // compared with what the site serves from its data folder.
    for (const std::string name : {"demo.mp4", "demo-fragmented.mp4"}) {
        std::ifstream file(std::string(PELIZO_DEMO_MEDIA_SOURCE) + "/" + name, std::ios::binary);
        const std::string expected{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // More than 1000 bytes ensures that the range 100–199 asked for below lies inside the
        // file.
        ASSERT_GT(expected.size(), 1000u) << name;
        HttpRequest request;
        request.method = "GET";
        request.path = request.target = "/media/" + name;
        request.headers = {{"Host", site->host("jx")}};
        const HttpResponse whole = site->handle(request);
        EXPECT_EQ(whole.status, 200) << name;
        EXPECT_TRUE(whole.body == expected) << name << ": " << whole.body.size() << " bytes served";
        // The range is inclusive: bytes=100-199 is 100 bytes starting at offset 100, answered with
        // status 206.
        request.headers.emplace_back("Range", "bytes=100-199");
        const HttpResponse part = site->handle(request);
        EXPECT_EQ(part.status, 206) << name;
        EXPECT_TRUE(part.body == expected.substr(100, 100)) << name;
    }
    HttpRequest other;
    other.method = "GET";
    other.path = other.target = "/media/other.mp4";
    other.headers = {{"Host", site->host("jx")}};
    // A name outside the two served files gives 404.
    EXPECT_EQ(site->handle(other).status, 404);
}

// The placeholder the listings show before a poster loads. After the image
// descriptor and the code size, the image data runs in sub-blocks (a length
// byte, then that many bytes) up to an empty one; the trailer ';' ends it.
TEST_F(DemoCatalogueTest, PlaceholderGifIsWellFormed)
{
    HttpRequest request;
    request.method = "GET";
    request.path = request.target = "/lazy.gif";
    request.headers = {{"Host", site->host("img")}};
    const std::string gif = site->handle(request).body;
    ASSERT_EQ(gif.size(), 43u);
    ASSERT_EQ(gif.compare(0, 6, "GIF89a"), 0);
    // The sub-blocks start at offset 38; each step skips a length byte and that many data bytes.
    // For example, a length of 2 at 38 leads to 41, and a 0 there is 43 − 2, which leaves only the
    // trailer after it.
    size_t at = 38;
    while (at < gif.size() && gif[at] != '\0')
        at += 1 + static_cast<unsigned char>(gif[at]);
    EXPECT_EQ(at, gif.size() - 2);
    EXPECT_EQ(gif.back(), ';');
}
