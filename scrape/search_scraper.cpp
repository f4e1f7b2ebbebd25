/*
 * Builds the search address, fetches it and takes the hits from the block between the results
 * start marker and the first advertisement marker. The fetching forms call fetchPage, then
 * parseSearchPage, and ask fetchFailure for a reason only when there were no hits and no hostile
 * refusal. The form with recognised also reports whether the fetched page held the results marker.
 */
#include "scrape/search_scraper.h"

#include "net/http_access.h"
#include "scrape/scrape_reason.h"
#include "text/gbk_literal.h"
#include "text/regex_object.h"
#include "text/text.h"

namespace pelizo {

std::string searchAddress(const CatalogueHosts& hosts, const std::string& keyword)
{
    return "http://" + hosts.searchHost + "/search_" + keyword + "_" + "" + "/?" + "0";
}

namespace {

constexpr std::string_view kResultsStart = u8"<!-- 搜索结果 start-->"_gbk;

} // namespace

void searchTitles(const CatalogueHosts& hosts, const std::string& keyword, std::vector<SearchResult>& results,
                  std::string& reason, bool& recognised)
{
    std::string status;
    const std::string page = fetchPage(searchAddress(hosts, keyword), status);
    parseSearchPage(page, results, reason);
    if (results.empty() && reason.empty())
        reason = fetchFailure(page, status); // a page without hits found nothing
    // Checked on the raw page, so a page with the marker and no hits still counts as recognised.
    recognised = findText(page, kResultsStart) != -1;
}

void searchTitles(const CatalogueHosts& hosts, const std::string& keyword, std::vector<SearchResult>& results,
                  std::string& reason)
{
    bool recognised = false;
    searchTitles(hosts, keyword, results, reason, recognised);
}

void parseSearchPage(const std::string& page, std::vector<SearchResult>& results, std::string& reason)
{
    reason.clear();
    const std::string_view block = textBetweenView(page, kResultsStart, u8"<!--第1个广告 start-->"_gbk);
    RegexObject regex;
    // The groups are 1 data-src, 2 title, 3 the h2 link and 4 the sStyle label.
    regex.create("<img src=.*?data-src=\"(.*?)\".*?title=\"(.*?)\"[\\s\\S]*?<h2><a href=\"(.*?)\".*?"
                 "class=\"sStyle\">(.*?)</span",
                 block);
    // Nothing partial is kept from a pattern that ran out of steps.
    if (regex.walkCut()) {
        results.clear();
        reason = hostilePageReason();
        return;
    }
    const int n = regex.matchCount();
    results.assign(static_cast<size_t>(n), SearchResult{});
    for (int i = 1; i <= n; ++i) {
        auto& result = results[static_cast<size_t>(i - 1)];
        result.title = regex.subMatchText(i, 2);
        result.kind = regex.subMatchText(i, 4);
        // The detail link is kept as the page gives it, while the poster's data-src gets "http:"
        // in front.
        result.detailUrl = regex.subMatchText(i, 3);
        result.posterUrl = "http:" + regex.subMatchText(i, 1);
    }
}

void searchTitles(const CatalogueHosts& hosts, const std::string& keyword, std::vector<SearchResult>& results)
{
    std::string reason;
    searchTitles(hosts, keyword, results, reason);
}

void parseSearchPage(const std::string& page, std::vector<SearchResult>& results)
{
    std::string reason;
    parseSearchPage(page, results, reason);
}

} // namespace pelizo
