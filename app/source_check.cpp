/*
 * Runs the three source checks against the given catalogue hosts through the listing, search and
 * series scrapers, turning each outcome into a SourceCheck whose words are code page 936 text.
 * checkSources chains them: the first title the listing gives becomes the search keyword, so a
 * failed listing leaves the search to use its own fallback keyword. Failures pass the scraper's
 * reason through plainReason. checkStepName and checkLine label a step for the command line and
 * the window.
 */
#include "app/source_check.h"

#include "scrape/listing_scraper.h"
#include "scrape/scrape_reason.h"
#include "scrape/search_scraper.h"
#include "scrape/series_scraper.h"
#include "text/gbk_literal.h"
#include "text/text.h"

#include <vector>

namespace pelizo {
namespace {

// A code page 936 literal as a string of its own.
std::string words(std::string_view gbk) { return std::string(gbk); }

constexpr int kFilms = 1;
constexpr int kSeries = 2;

// Every failed check carries the scraper's reason as rewritten by plainReason.
SourceCheck failed(const std::string& reason) { return {false, plainReason(reason)}; }

} // namespace

const char* checkStepName(SourceCheckStep step)
{
    switch (step) {
    case SourceCheckStep::Search:
        return "search";
    case SourceCheckStep::Details:
        return "details";
    case SourceCheckStep::Listing:
        // Listing falls through to the shared return, so any value outside the three cases also
        // reads as "listing".
        break;
    }
    return "listing";
}

std::string checkLine(SourceCheckStep step, const SourceCheck& check)
{
    std::string_view name = u8"列表"_gbk;
    if (step == SourceCheckStep::Search)
        name = u8"搜索"_gbk;
    else if (step == SourceCheckStep::Details)
        name = u8"详情"_gbk;
    return concat({name, u8"："_gbk, check.words});
}

SourceCheck checkListing(const CatalogueHosts& hosts, std::string* firstTitle)
{
    std::vector<ListingItem> items;
    std::string reason;
    // The film category's first page with no filters; an empty list counts as a failure whatever
    // the reason says.
    fetchListingPage(hosts, kFilms, "", "", 1, items, reason);
    if (firstTitle)
        *firstTitle = items.empty() ? std::string() : items.front().title;
    if (items.empty())
        return failed(reason);
    return {true, concat({std::to_string(items.size()), u8"部，正常"_gbk})};
}

SourceCheck checkSearch(const CatalogueHosts& hosts, const std::string& keyword)
{
    std::vector<SearchResult> results;
    std::string reason;
    bool recognised = false;
    // An empty keyword, such as the one a failed listing leaves, is replaced by a short common
    // word of the check's own.
    searchTitles(hosts, keyword.empty() ? words(u8"的"_gbk) : keyword, results, reason, recognised);
    if (!results.empty())
        return {true, concat({std::to_string(results.size()), u8"条结果，正常"_gbk})};
    // Any result wins first, then any reason. A page with no hits counts as working only when the
    // scraper recognised it as a search page.
    if (!reason.empty())
        return failed(reason);
    if (!recognised)
        return failed(unrecognisedPageReason());
    return {true, words(u8"没有找到结果，页面正常"_gbk)};
}

SourceCheck checkDetails(const CatalogueHosts& hosts)
{
    std::vector<ListingItem> items;
    std::string reason;
    fetchListingPage(hosts, kSeries, "", "", 1, items, reason);
    if (items.empty())
        return failed(reason);
    SeriesDetail detail;
    if (!scrapeSeriesInfo(items.front().detailUrl, detail, reason))
        return failed(reason.empty() ? std::string(unrecognisedPageReason()) : reason);
    // The scraped title is preferred; the listing's title stands in when the details page gave
    // none.
    const std::string& title = detail.title.empty() ? items.front().title : detail.title;
    return {true, concat({u8"《"_gbk, title, u8"》，正常"_gbk})};
}

SourceChecks checkSources(const CatalogueHosts& hosts)
{
    SourceChecks checks;
    std::string firstTitle;
    checks.listing = checkListing(hosts, &firstTitle);
    checks.search = checkSearch(hosts, firstTitle);
    checks.details = checkDetails(hosts);
    return checks;
}

} // namespace pelizo
