/*
 * Builds listing page addresses, fetches them and takes each entry's title, detail link and poster
 * from the section between the two list markers. The fetching form calls fetchPage, then
 * parseListingPage. It asks fetchFailure and the list marker for a reason only when parsing found
 * no entries and did not refuse the page as hostile. The forms without a reason argument pass a
 * local string and discard it.
 */
#include "scrape/listing_scraper.h"

#include "net/http_access.h"
#include "scrape/scrape_reason.h"
#include "text/gbk_literal.h"
#include "text/regex_object.h"
#include "text/text.h"

#include <cstdlib>

namespace pelizo {
namespace {

// Leading decimal digits as a number; 0 when there are none.
int leadingNumber(const std::string& text)
{
    size_t digits = 0;
    // The nine-digit cap keeps atoi within int range, since 999999999 is below 2^31. For example,
    // "12 pages" gives 12 and "x3" gives 0.
    while (digits < text.size() && digits < 9 && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    return digits == 0 ? 0 : std::atoi(text.substr(0, digits).c_str());
}

} // namespace

std::string listingPageAddress(const CatalogueHosts& hosts, int category, const std::string& typeCode,
                               const std::string& yearCode, int page)
{
    const std::string number = std::to_string(page);
    if (category == 1)
        return "http://" + hosts.filmHost + "/list/" + typeCode + "----" + yearCode + "---" + number + ".html";
    // Series addresses have no "/list" and use shorter dash runs: the same arguments give
    // "/xiju---2016--3.html" on seriesHost.
    if (category == 2)
        return "http://" + hosts.seriesHost + "/" + typeCode + "---" + yearCode + "--" + number + ".html";
    return {};
}

int fetchListingPage(const CatalogueHosts& hosts, int category, const std::string& typeCode,
                     const std::string& yearCode, int page, std::vector<ListingItem>& items, std::string& reason)
{
    std::string status;
    const std::string text = fetchPage(listingPageAddress(hosts, category, typeCode, yearCode, page), status);
    const int pages = parseListingPage(text, items, reason);
    // Parsing sets a reason only for a hostile page, so an empty reason with no items means the
    // cause is still unknown.
    if (items.empty() && reason.empty()) {
        reason = fetchFailure(text, status);
        if (reason.empty())
            reason = findText(text, u8"<!-- 列表 -->"_gbk) != -1 ? nothingListedReason() : unrecognisedPageReason();
    }
    return pages;
}

int parseListingPage(const std::string& page, std::vector<ListingItem>& items, std::string& reason)
{
    reason.clear();
    const std::string_view section = textBetweenView(page, u8"<!-- 列表 -->"_gbk, u8"<!-- 列表 -->"_gbk);
    const std::string_view pager = textBetweenView(section, "<div class=\"v_page\">", "</a></div>");
    // With a next-page link, the count is the number at the start of the last link's text before
    // target='_self'. Without one, the current page, marked cur, is taken as the last page.
    const int pageCount = findText(pager, u8"下一页"_gbk) != -1
                            ? leadingNumber(textBetweenLast(section, "</a><a", "target='_self'  >"))
                            : leadingNumber(textBetweenLast(section, "</a>", "class='cur' >"));

    RegexObject regex;
    // Group 1 is the poster's data-src, group 2 the link target and group 3 the title, matched
    // lazily so that each entry stays separate.
    regex.create("data-src=\"(.*?)\"[\\s\\S]*?href=\"(.*?)\".*?title=\"(.*?)\"", section);
    // The pattern ran out of its step budget, so nothing partial is kept.
    if (regex.walkCut()) {
        items.clear();
        reason = hostilePageReason();
        return 0;
    }
    const int n = regex.matchCount();
    // Replaces whatever the caller passed in. Match indices start at 1, hence i - 1 below.
    items.assign(static_cast<size_t>(n), ListingItem{});
    for (int i = 1; i <= n; ++i) {
        auto& item = items[static_cast<size_t>(i - 1)];
        item.title = regex.subMatchText(i, 3);
        item.detailUrl = "http:" + regex.subMatchText(i, 2);
        item.posterUrl = "http:" + regex.subMatchText(i, 1);
    }
    // A page count without any entries is reported as 0, even when the pager gave a number.
    return n == 0 ? 0 : pageCount;
}

int fetchListingPage(const CatalogueHosts& hosts, int category, const std::string& typeCode,
                     const std::string& yearCode, int page, std::vector<ListingItem>& items)
{
    std::string reason;
    return fetchListingPage(hosts, category, typeCode, yearCode, page, items, reason);
}

int parseListingPage(const std::string& page, std::vector<ListingItem>& items)
{
    std::string reason;
    return parseListingPage(page, items, reason);
}

} // namespace pelizo
