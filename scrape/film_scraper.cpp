/*
 * Reads a film's detail page into a FilmDetail and a list of FilmSource. Each fetching form
 * fetches the page and runs the matching parse form. Only when parsing left the reason empty does
 * it take one from the fetch: whyEmpty for info, fetchFailure for sources. The parse forms slice
 * the introduction or play block and reject the whole page when a pattern walk was cut short. The
 * forms without a reason discard it.
 */
#include "scrape/film_scraper.h"

#include "net/http_access.h"
#include "scrape/detail_lines.h"
#include "scrape/scrape_reason.h"
#include "text/gbk_literal.h"
#include "text/regex_object.h"
#include "text/text.h"

namespace pelizo {

bool scrapeFilmInfo(const std::string& detailUrl, FilmDetail& detail, std::string& reason)
{
    std::string status;
    const std::string page = fetchPage(detailUrl, status);
    if (parseFilmInfo(page, detail, reason))
        return true;
    // A hostile-page reason from parsing takes precedence over any reason drawn from the fetch.
    if (reason.empty())
        reason = whyEmpty(page, status);
    return false;
}

int scrapeFilmSources(const std::string& detailUrl, std::vector<FilmSource>& sources, std::string& reason)
{
    std::string status;
    // Fetched again on purpose: info and sources are two separate reads of the page.
    const std::string page = fetchPage(detailUrl, status);
    const int n = parseFilmSources(page, sources, reason);
    // Only an empty result with no hostile verdict asks the fetch for its reason.
    if (n == 0 && reason.empty())
        reason = fetchFailure(page, status);
    return n;
}

bool parseFilmInfo(const std::string& page, FilmDetail& detail, std::string& reason)
{
    reason.clear();
    const std::string_view block = introductionBlock(page);
    // Only the cast's pattern walk can set this; the other fields come from plain slicing.
    bool hostile = false;
    detail.title = textBetween(block, "<h1>", "</h1>");
    detail.score = textBetween(block, "<em class=\"emScore\">", "</em>");
    detail.cast = castNames(block, 0, hostile);
    detail.director = firstLinkText(block, u8"导演："_gbk);
    detail.genre = firstLinkText(block, u8"类型："_gbk);
    // Duration and year sit in an <em> inside their line rather than in a link.
    detail.duration = textBetween(labelledLine(block, u8"时长："_gbk), "<em>", "</em>");
    detail.year = textBetween(labelledLine(block, u8"年代："_gbk), "<em>", "</em>");
    detail.region = firstLinkText(block, u8"地区："_gbk);
    detail.synopsis = textBetween(labelledLine(block, u8"简介："_gbk), "class=\"sAll\">", "</span>");
    // Every field is wiped, even those read fine, so a caller never sees a partly filled detail
    // from a refused page.
    if (hostile) {
        detail = FilmDetail{};
        reason = hostilePageReason();
        return false;
    }
    // Success means only that the block was non-empty; individual fields may still be empty.
    return !block.empty();
}

int parseFilmSources(const std::string& page, std::vector<FilmSource>& sources, std::string& reason)
{
    reason.clear();
    const std::string_view block = textBetweenView(page, u8"<!-- 播放 -->"_gbk, u8"<!-- 播放 -->"_gbk);
    RegexObject regex;
    // Group 1 is the link's target and group 2 the text after the first tag that closes past src.
    // For href="/p/1" ... src="x.png">Name<, the source is /p/1 named Name.
    regex.create("href=\"(.*?)\".*?src=\".*?>(.*?)<", block);
    if (regex.walkCut()) {
        // Cleared so a refused page leaves no stale sources from an earlier call.
        sources.clear();
        reason = hostilePageReason();
        return 0;
    }
    const int n = regex.matchCount();
    // Replaces any previous content; with no matches `sources` ends up empty.
    sources.assign(static_cast<size_t>(n), FilmSource{});
    for (int i = 1; i <= n; ++i) {
        // Match i, counted from 1, fills the entry at index i - 1.
        sources[static_cast<size_t>(i - 1)].name = regex.subMatchText(i, 2);
        sources[static_cast<size_t>(i - 1)].playUrl = regex.subMatchText(i, 1);
    }
    return n;
}

bool scrapeFilmInfo(const std::string& detailUrl, FilmDetail& detail)
{
    std::string reason;
    return scrapeFilmInfo(detailUrl, detail, reason);
}

int scrapeFilmSources(const std::string& detailUrl, std::vector<FilmSource>& sources)
{
    std::string reason;
    return scrapeFilmSources(detailUrl, sources, reason);
}

bool parseFilmInfo(const std::string& page, FilmDetail& detail)
{
    std::string reason;
    return parseFilmInfo(page, detail, reason);
}

int parseFilmSources(const std::string& page, std::vector<FilmSource>& sources)
{
    std::string reason;
    return parseFilmSources(page, sources, reason);
}

} // namespace pelizo
