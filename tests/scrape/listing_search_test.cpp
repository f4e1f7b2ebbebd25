/*
 * Checks the listing and search parsers on pages built by hand, along with their address builders.
 * Listings give entries in page order and a page count read from the pager, but only between a
 * pair of 列表 comments. Search hits stop at the first advertisement comment. Pages shaped to make
 * the patterns rescan must give nothing and the hostile-page reason. A large sound page read while
 * every core spins must give the same entries as when the machine is idle.
 */
#include "scrape/listing_scraper.h"
#include "scrape/scrape_reason.h"
#include "scrape/search_scraper.h"
#include "text/gbk_literal.h"
#include "text/text.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

using namespace pelizo;

namespace {

std::string entry(const std::string& id, std::string_view title)
{
    // One record: a thumbnail link with a data-src poster, then a titled link, both
    // protocol-relative. The parser adds "http:" to them.
    return concat({"<li><a class=\"p-thumb\" href=\"//d.example/m/", id,
                   ".html\"><img src=\"//i.example/blank.gif\" data-src=\"//i.example/p/", id,
                   ".jpg\" alt=\"\" /></a>\r\n<p><a href=\"//d.example/m/", id, ".html\" target=\"_blank\" title=\"",
                   title, "\">", title, "</a></p></li>\r\n"});
}

std::string pageLink(int n, std::string_view text)
{
    // A pager link to page n with the given text.
    return concat({"<a href='/list/-------", std::to_string(n), ".html' target='_self'  >", text, "</a>"});
}

std::string listing(const std::string& entries, const std::string& pager)
{
    // The footer link after the second 列表 comment lies outside the section.
    return concat({u8"<html><body><!-- 列表 --><ul>\r\n"_gbk, entries, "</ul>\r\n<div class=\"v_page\">", pager,
                   u8"</div>\r\n<!-- 列表 --><div><a href=\"/x\">页脚</a></div></body></html>"_gbk});
}

} // namespace

TEST(ListingScraper, EntriesInPageOrderAndTheLastNumberedLink)
{
    std::string entries;
    for (int i = 1; i <= 18; ++i)
        entries += entry(std::to_string(i), concat({u8"影片"_gbk, std::to_string(i)}));
    entries += entry("7", u8"影片7"_gbk); // listed twice: two records
    // Tags in capitals match too.
    entries +=
        u8"<LI><IMG SRC=\"x\" DATA-SRC=\"//i.example/p/99.jpg\">\r\n<A HREF=\"//d.example/m/99.html\" TITLE=\"大写\">x</A></LI>\r\n"_gbk;
    // The count comes from the last numbered link (37), not from the 下一页 link, which points at
    // page 3.
    const std::string pager = pageLink(1, "1") + "<a class='cur' >2</a>" + pageLink(3, "3") + "<span>...</span>"
                            + pageLink(37, "37") + pageLink(3, u8"下一页"_gbk);
    std::vector<ListingItem> items(3);
    // 18 entries, the repeat of 7 and the upper-case entry give 20 items; items[18] repeats
    // items[6].
    EXPECT_EQ(parseListingPage(listing(entries, pager), items), 37);
    ASSERT_EQ(items.size(), 20u);
    EXPECT_EQ(items[0].title, u8"影片1"_gbk);
    EXPECT_EQ(items[0].detailUrl, "http://d.example/m/1.html");
    EXPECT_EQ(items[0].posterUrl, "http://i.example/p/1.jpg");
    EXPECT_EQ(items[18].detailUrl, items[6].detailUrl);
    EXPECT_EQ(items[19].title, u8"大写"_gbk);
}

TEST(ListingScraper, PageCountAndSectionRules)
{
    const std::string one = entry("1", u8"甲"_gbk);
    struct Case {
        const char* name;
        std::string page;
        int count;
        size_t items;
    };
    // The count comes from the current page when it is the last one. An unreadable pager gives 0
    // but keeps the entries. A section with no entries gives 0 whatever the pager says. A link and
    // title split across lines do not match.
    const Case cases[] = {
        {"last page: the current number", listing(one, pageLink(36, "36") + "<a class='cur' >37</a>"), 37, 1},
        {"single page", listing(one, "<a class='cur' >1</a>"), 1, 1},
        {"one list comment only",
         concat({u8"<!-- 列表 -->"_gbk, one, "<div class=\"v_page\"><a class='cur' >3</a></div>"}), 0, 0},
        {"no entry", listing("", "<a class='cur' >4</a>"), 0, 0},
        {"unreadable pager", listing(one, "<b>?</b>"), 0, 1},
        {"link and title on two lines",
         listing("<img data-src=\"//p\"><a href=\"//d\"\r\n title=\"t\">", "<a class='cur' >1</a>"), 0, 0},
    };
    for (const auto& c : cases) {
        // Five preset items per case show that each parse replaces the list.
        std::vector<ListingItem> items(5);
        EXPECT_EQ(parseListingPage(c.page, items), c.count) << c.name;
        EXPECT_EQ(items.size(), c.items) << c.name;
    }
}

TEST(ListingScraper, Addresses)
{
    // Hosts in the order film, series, search; the port is kept.
    const CatalogueHosts hosts{"dy.example:81", "tv.example", ""};
    EXPECT_EQ(listingPageAddress(hosts, 1, "", "", 1), "http://dy.example:81/list/-------1.html");
    EXPECT_EQ(listingPageAddress(hosts, 1, "xiju", "2017", 12), "http://dy.example:81/list/xiju----2017---12.html");
    EXPECT_EQ(listingPageAddress(hosts, 2, "yanqing", "20102000", 2), "http://tv.example/yanqing---20102000--2.html");
    EXPECT_EQ(listingPageAddress(hosts, 2, "", "", 1), "http://tv.example/-----1.html");
    // Category 3 has no address, and the fetch returns 0 and clears the items.
    EXPECT_EQ(listingPageAddress(hosts, 3, "", "", 1), "");

    std::vector<ListingItem> items(2);
    EXPECT_EQ(fetchListingPage(hosts, 3, "", "", 1, items), 0);
    EXPECT_TRUE(items.empty());
}

namespace {

std::string hit(const std::string& id, std::string_view title, std::string_view kind)
{
    // One search hit: a poster with data-src and a title, an h2 link, and the kind in an sStyle
    // span.
    return concat({"<li><div class=\"s-pic\"><img src=\"//i/blank.gif\" data-src=\"//i/p/", id, ".jpg\" title=\"",
                   title, "\" alt=\"\"></div>\r\n<div><h2><a href=\"http://t.example/", id,
                   ".html\" target=\"_blank\">", title, "</a><span class=\"sStyle\">", kind,
                   "</span></h2></div></li>\r\n"});
}

} // namespace

TEST(SearchScraper, HitsBeforeTheFirstAdvertisement)
{
    // Two hits and an upper-case hit come before the advertisement comment; the hit after it is
    // not read.
    const std::string page = concat(
        {u8"<html><!-- 搜索结果 start-->"_gbk, hit("1", u8"长安"_gbk, u8"电视剧"_gbk),
         hit("2", u8"长安二"_gbk, u8"电影"_gbk),
         u8"<LI><IMG SRC=\"x\" DATA-SRC=\"//i/3.jpg\" TITLE=\"大写\">\r\n<H2><A HREF=\"http://d.example/3\">x</A><SPAN CLASS=\"sStyle\">电影</SPAN></H2>"_gbk,
         u8"<!--第1个广告 start-->"_gbk, hit("4", u8"广告后"_gbk, u8"电影"_gbk), "</html>"});
    std::vector<SearchResult> results(9);
    // The nine preset results are replaced by the three hits.
    parseSearchPage(page, results);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].title, u8"长安"_gbk);
    EXPECT_EQ(results[0].kind, u8"电视剧"_gbk);
    EXPECT_EQ(results[0].detailUrl, "http://t.example/1.html");
    EXPECT_EQ(results[0].posterUrl, "http://i/p/1.jpg");
    EXPECT_EQ(results[2].title, u8"大写"_gbk);
    EXPECT_EQ(results[2].detailUrl, "http://d.example/3");

    // A block without entries, or no block at all, empties the list.
    parseSearchPage(std::string(u8"<!-- 搜索结果 start--><p>无</p><!--第1个广告 start-->"_gbk), results);
    EXPECT_TRUE(results.empty());
    results.resize(2);
    // The opening must be written as "<!-- 搜索结果 start-->". Without the space after "<!--" no block
    // is found and the list is emptied.
    parseSearchPage(concat({u8"<!--搜索结果 start-->"_gbk, hit("1", "a", "b"), u8"<!--第1个广告 start-->"_gbk}),
                    results);
    EXPECT_TRUE(results.empty());
}

TEST(SearchScraper, AddressKeepsTheKeywordUnchanged)
{
    const CatalogueHosts hosts{"", "", "so.example:82"};
    // The keyword is placed between "search_" and "_/?0" as it is, with no encoding.
    EXPECT_EQ(searchAddress(hosts, std::string(u8"长安"_gbk)), u8"http://so.example:82/search_长安_/?0"_gbk);
    EXPECT_EQ(searchAddress(hosts, ""), "http://so.example:82/search__/?0");
}

namespace {

// A list section where every entry opens a "data-src" that no "href"
// follows: each one would send the pattern to the end of the page.
std::string hostileListing()
{
    std::string entries;
    // 20000 poster tags, then an unclosed title=" and an empty pager.
    for (int i = 0; i < 20000; ++i)
        entries += "<img data-src=\"x\" />";
    return listing(entries + "title=\"", "");
}

std::string largeListing()
{
    std::string entries;
    // A sound page of 8000 entries, whose pager gives a count of 2, must be read whole even though
    // it is as large as the hostile one.
    for (int i = 0; i < 8000; ++i)
        entries += entry(std::to_string(i), concat({u8"影片第"_gbk, std::to_string(i), u8"号"_gbk}));
    return listing(entries, pageLink(2, "2") + pageLink(2, u8"下一页"_gbk));
}

// Keeps every core busy while it lives.
class BusyMachine {
public:
    BusyMachine()
    {
        // Twice the reported hardware threads, and at least 4 when the count is 0 or 1. The
        // volatile counter keeps each loop spinning; each pass reads stop_.
        for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()) * 2; ++i)
            threads_.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!stop_)
                    spin = spin + 1;
            });
    }
    // Each thread uses this, so all of them must be joined before the members are destroyed.
    ~BusyMachine()
    {
        stop_ = true;
        for (auto& t : threads_)
            t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

} // namespace

TEST(ListingScraper, AHostilePageGivesNothingAndSaysWhy)
{
    std::vector<ListingItem> items(2);
    // The preset reason is overwritten by the refusal, and the large page after it resets the
    // reason to empty.
    std::string reason = "stale";
    EXPECT_EQ(parseListingPage(hostileListing(), items, reason), 0);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(reason, hostilePageReason());

    EXPECT_EQ(parseListingPage(largeListing(), items, reason), 2);
    EXPECT_EQ(items.size(), 8000u);
    EXPECT_EQ(reason, "");
}

TEST(ListingScraper, ABusyMachineGetsTheSameEntries)
{
    // Nothing in the result depends on time: a large page is read whole and
    // a hostile one refused, idle or not.
    const std::string page = largeListing();
    std::vector<ListingItem> idle, busy, hostile;
    std::string idleReason, busyReason, hostileReason;
    const int idleCount = parseListingPage(page, idle, idleReason);
    int busyCount = 0;
    {
        BusyMachine machine;
        busyCount = parseListingPage(page, busy, busyReason);
        parseListingPage(hostileListing(), hostile, hostileReason);
    }
    EXPECT_EQ(busyCount, idleCount);
    ASSERT_EQ(busy.size(), idle.size());
    EXPECT_EQ(busy.size(), 8000u);
    for (size_t i = 0; i < idle.size(); ++i) {
        ASSERT_EQ(busy[i].title, idle[i].title) << i;
        ASSERT_EQ(busy[i].detailUrl, idle[i].detailUrl) << i;
        ASSERT_EQ(busy[i].posterUrl, idle[i].posterUrl) << i;
    }
    EXPECT_EQ(busyReason, idleReason);
    EXPECT_TRUE(hostile.empty());
    EXPECT_EQ(hostileReason, hostilePageReason());
}

TEST(SearchScraper, AHostilePageGivesNothingAndSaysWhy)
{
    std::string block(u8"<!-- 搜索结果 start-->"_gbk);
    for (int i = 0; i < 20000; ++i)
        block += "<img src=x data-src=\"p\" title=\"t\">\r\n";
    block += u8"</span><!--第1个广告 start-->"_gbk;
    std::vector<SearchResult> results(1);
    std::string reason;
    parseSearchPage(block, results, reason);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(reason, hostilePageReason());
}
