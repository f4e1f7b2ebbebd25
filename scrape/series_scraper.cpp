#include "scrape/series_scraper.h"

#include "net/http_access.h"
#include "scrape/detail_lines.h"
#include "scrape/scrape_reason.h"
#include "text/gbk_literal.h"
#include "text/regex_object.h"
#include "text/text.h"

namespace pelizo {
namespace {

constexpr std::string_view kEpisodeBlockBegin =
    u8"<!-- 集数（show=1的时候显示完整列表，show=2时显示更多按钮） begin-->"_gbk;
constexpr std::string_view kEpisodeBlockEnd =
    u8"<!-- 集数（show=1的时候显示完整列表，show=2时显示更多按钮） end-->"_gbk;
const char* const kEpisodeLink = "<a href=\"http://";

// Episode addresses of one block. An address ends at its "?" (the query is
// dropped) or at the link's closing quote, whichever comes first, so that a
// link without a query never runs on into the page text. The next "?" and
// the next quote are remembered while they lie ahead, so that a block with
// few of them is not searched to its end once per link.
std::vector<std::string> episodeAddresses(const std::string& block)
{
    std::vector<std::string> episodes;
    const long markerLength = static_cast<long>(std::char_traits<char>::length(kEpisodeLink));
    long question = 0; // last answers of the searches; 0: not searched yet
    long quote = 0;
    const auto next = [&](const char* what, long& known, long from) {
        if (known != -1 && known < from)
            known = findText(block, what, from);
        return known;
    };
    long from = 1;
    for (;;) {
        const long link = findText(block, kEpisodeLink, from, true);
        if (link == -1)
            break;
        const long start = link + markerLength;
        long end = next("?", question, start);
        const long closing = next("\"", quote, start);
        if (end == -1 || (closing != -1 && closing < end))
            end = closing;
        if (end == -1)
            break;
        const std::string address = trimBlanks(midText(block, start, end - start));
        if (!address.empty())
            episodes.push_back("http://" + address);
        from = end;
    }
    return episodes;
}

// keepNonAscii, telling whether the pattern's walk was cut short.
std::string keepNonAscii(const std::string& text, bool& cut)
{
    RegexObject regex;
    regex.create("[^\\x20-\\x7f]", text);
    cut = regex.walkCut();
    std::string kept;
    for (int n = 1; n <= regex.matchCount(); ++n)
        kept += regex.matchText(n);
    return kept;
}

} // namespace

std::string keepNonAscii(const std::string& text)
{
    bool cut = false;
    return keepNonAscii(text, cut);
}

bool scrapeSeriesInfo(const std::string& detailUrl, SeriesDetail& detail, std::string& reason)
{
    std::string status;
    const std::string page = fetchPage(detailUrl, status);
    if (parseSeriesInfo(page, detail, reason))
        return true;
    if (reason.empty())
        reason = whyEmpty(page, status);
    return false;
}

int scrapeSeriesSources(const std::string& detailUrl, std::vector<SeriesSource>& sources, std::string& reason)
{
    std::string status;
    // Fetched again on purpose: info and sources are two separate reads of the page.
    const std::string page = fetchPage(detailUrl, status);
    const int n = parseSeriesSources(page, sources, reason);
    if (n == 0 && reason.empty())
        reason = fetchFailure(page, status);
    return n;
}

bool parseSeriesInfo(const std::string& page, SeriesDetail& detail, std::string& reason)
{
    reason.clear();
    const std::string_view block = introductionBlock(page);
    bool hostile = false;
    detail.title = textBetween(block, "title=\"", "\"");
    detail.episodeCount = replaceEach(textBetween(block, "<em class=\"emNum\">", "</em>"),
                                      {{"&nbsp;", ""}, {" ", ""}, {"\r\n", ""}});
    detail.score = textBetween(block, "<em class=\"emScore\">", "</em>");
    detail.cast = castNames(block, 1, hostile);
    detail.director = firstLinkText(block, u8"导演："_gbk);
    detail.genre = firstLinkText(block, u8"类型："_gbk);
    detail.year = firstLinkText(block, u8"年代："_gbk);
    detail.region = firstLinkText(block, u8"地区："_gbk);
    detail.synopsis = textBetween(labelledLine(block, u8"简介："_gbk), "<span>", "</span>");
    if (hostile) {
        detail = SeriesDetail{};
        reason = hostilePageReason();
        return false;
    }
    return !block.empty();
}

int parseSeriesSources(const std::string& page, std::vector<SeriesSource>& sources, std::string& reason)
{
    reason.clear();
    const std::string_view block = introductionBlock(page);
    const std::string_view tabs = textBetweenView(block, u8"<!-- 播放源标签 -->"_gbk, u8"<!-- 播放源标签 -->"_gbk);
    RegexObject regex;
    regex.create("src=\".*?\">([\\s\\S]*?)</a>", tabs);
    std::vector<std::string> episodeBlocks;
    textBetweenAll(block, kEpisodeBlockBegin, kEpisodeBlockEnd, episodeBlocks);

    bool hostile = regex.walkCut();
    const int n = hostile ? 0 : regex.matchCount();
    sources.assign(static_cast<size_t>(n), SeriesSource{});
    for (int i = 1; i <= n && !hostile; ++i) {
        auto& source = sources[static_cast<size_t>(i - 1)];
        source.name = keepNonAscii(regex.subMatchText(i, 1), hostile);
        // A source without a block of its own keeps an empty episode list.
        if (static_cast<size_t>(i) <= episodeBlocks.size())
            source.episodes = episodeAddresses(episodeBlocks[static_cast<size_t>(i - 1)]);
    }
    if (hostile) {
        sources.clear();
        reason = hostilePageReason();
        return 0;
    }
    return n;
}

bool scrapeSeriesInfo(const std::string& detailUrl, SeriesDetail& detail)
{
    std::string reason;
    return scrapeSeriesInfo(detailUrl, detail, reason);
}

int scrapeSeriesSources(const std::string& detailUrl, std::vector<SeriesSource>& sources)
{
    std::string reason;
    return scrapeSeriesSources(detailUrl, sources, reason);
}

bool parseSeriesInfo(const std::string& page, SeriesDetail& detail)
{
    std::string reason;
    return parseSeriesInfo(page, detail, reason);
}

int parseSeriesSources(const std::string& page, std::vector<SeriesSource>& sources)
{
    std::string reason;
    return parseSeriesSources(page, sources, reason);
}

} // namespace pelizo
