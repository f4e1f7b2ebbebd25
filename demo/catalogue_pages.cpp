/*
 * Builds the demo catalogue's HTML as code page 936 byte strings. Each page opens with head() and
 * closes with kFoot, and every link is built from SiteHosts, so it leads back to the same server.
 * listingPage asks filterTitles for a category's matches, cuts out one page of kListingPageSize
 * entries and adds a pager whose links come from listingPath. The detail pages reach each platform
 * through episodeAddress. searchPage matches titles by substring and splits its results around an
 * advertisement block. Text spliced in from titles must already be in code page 936.
 */
#include "demo/catalogue_pages.h"

#include "scrape/listing_filters.h"
#include "text/gbk_literal.h"
#include "text/text.h"

#include <algorithm>
#include <string_view>

namespace pelizo::demo {
namespace {

// Results the search page lists before its first advertisement.
constexpr size_t kSearchHitsBeforeAd = 5;

// Leaves the document open after the header block; each caller appends its body and then kFoot.
// The page title goes in between the two literals unchanged.
std::string head(std::string_view pageTitle)
{
    return concat({"<!DOCTYPE html>\r\n<html>\r\n<head>\r\n"
                   "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />\r\n<title>",
                   pageTitle, u8" - 全网影视库（演示）</title>\r\n</head>\r\n<body>\r\n"_gbk,
                   u8"<div class=\"header\"><a href=\"/\">全网影视库</a> 演示站点，内容均为虚构</div>\r\n"_gbk});
}

constexpr std::string_view kFoot = u8"<div class=\"footer\">演示数据 仅供测试</div>\r\n</body>\r\n</html>\r\n"_gbk;

std::string typeLabel(const Title& t)
{
    // Films read the type table of category 1 and series that of category 2, indexed directly by
    // typeIndex.
    return typeFilterItems(t.series ? 2 : 1)[static_cast<size_t>(t.typeIndex)].label;
}

// Builds the paths that splitListing in demo_site.cpp takes apart again: films
// "/list/TYPE----YEAR---N.html", series "/TYPE---YEAR--N.html". For example, series type "5" with
// any year on page 2 gives "/5-----2.html".
std::string listingPath(bool series, const std::string& typeCode, const std::string& yearCode, int page)
{
    const std::string number = std::to_string(page);
    return series ? "/" + typeCode + "---" + yearCode + "--" + number + ".html"
                  : "/list/" + typeCode + "----" + yearCode + "---" + number + ".html";
}

// Shows the first and last pages plus three on each side of the current one, and marks each gap
// once with "..." at page 2 or page count - 1. With count 20 and current 10 this gives 1 ... 7 to
// 13 ... 20, and pages 3 to 6 and 14 to 18 add nothing. The current page is an anchor without an
// href.
std::string pager(bool series, const std::string& typeCode, const std::string& yearCode, int current, int count)
{
    const auto link = [&](int page, std::string_view text) {
        return concat(
            {"<a href='", listingPath(series, typeCode, yearCode, page), "' target='_self'  >", text, "</a>"});
    };
    std::string p = "<div class=\"v_page\">";
    // First and previous links appear only from page 2 on, and the next link only before the last
    // page; with count 1 only the number 1 is shown.
    if (current > 1)
        p += link(1, u8"首页"_gbk) + link(current - 1, u8"上一页"_gbk);
    for (int page = 1; page <= count; ++page) {
        const bool shown = page == 1 || page == count || (page >= current - 3 && page <= current + 3);
        if (!shown) {
            if (page == 2 || page == count - 1)
                p += "<span>...</span>";
            continue;
        }
        p += page == current ? "<a class='cur' >" + std::to_string(page) + "</a>" : link(page, std::to_string(page));
    }
    if (current < count)
        p += link(current + 1, u8"下一页"_gbk);
    return p + "</div>";
}

// Each cast member links to "/search_NAME_/?0", the shape the search dispatch strips back to the
// bare name.
std::string castLinks(const Title& t)
{
    std::string links;
    for (const auto& name : t.cast)
        links += "<a href=\"/search_" + name + "_/?0\" target=\"_blank\">" + name + "</a>";
    return links;
}

// Protocol-relative, so the icon loads over whatever scheme the page itself used.
std::string iconAddress(const SiteHosts& hosts, const Platform& p)
{
    return "//" + hosts.images + "/icon/" + p.key + ".png";
}

} // namespace

std::string detailPath(const Title& title)
{
    return (title.series ? "/tv/" : "/m/") + std::to_string(title.id) + ".html";
}

std::string posterPath(const Title& title) { return "/poster/" + std::to_string(title.id) + ".png"; }

std::string episodeAddress(const SiteHosts& hosts, const Title& title, int platform, int episode)
{
    const Platform& p = platforms()[static_cast<size_t>(platform)];
    std::string address = "http://" + hosts.platform(p.key) + "/play/" + std::to_string(title.id);
    if (title.series)
        address += "-" + std::to_string(episode);
    address += ".html";
    if (title.series && p.queryOnLinks)
        address += "?from=quanwang&ep=" + std::to_string(episode);
    return address;
}

std::string listingPage(const SiteHosts& hosts, bool series, const std::string& typeCode, const std::string& yearCode,
                        int page)
{
    std::vector<const Title*> titles;
    filterTitles(series, typeCode, yearCode, titles);
    // Rounds up: 71 titles give (71 + 34) / 35 = 3 pages. No titles give 0 pages, so every page
    // number is out of range.
    const int count = static_cast<int>((titles.size() + kListingPageSize - 1) / kListingPageSize);
    std::string html = head(series ? u8"电视剧"_gbk : u8"电影"_gbk);
    html +=
        u8"<div class=\"filter\">类型 年代 筛选</div>\r\n<!-- 列表 -->\r\n<div class=\"list\">\r\n<ul class=\"p-list\">\r\n"_gbk;
    // Page 3 starts at entry 70. Page numbers below 1 are clamped to offset 0, which keeps the
    // size_t product from wrapping; inRange then lists nothing for them.
    const size_t first = static_cast<size_t>(std::max(page - 1, 0)) * kListingPageSize;
    const bool inRange = page >= 1 && page <= count;
    for (size_t i = first; inRange && i < titles.size() && i < first + kListingPageSize; ++i) {
        const Title& t = *titles[i];
        // Detail and poster links are protocol-relative, on the film or the series host according
        // to the category.
        const std::string detail = "//" + (series ? hosts.series : hosts.film) + detailPath(t);
        html += "<li class=\"p-item\">\r\n"
                "  <a class=\"p-thumb\" href=\""
              + detail + "\" target=\"_blank\"><img src=\"//" + hosts.images + "/lazy.gif\" data-src=\"//"
              + hosts.images + posterPath(t) + "\" alt=\"\" /></a>\r\n" + "  <p class=\"p-title\"><a href=\"" + detail
              + "\" target=\"_blank\" title=\"" + t.name + "\">" + t.name + "</a></p>\r\n  <p class=\"p-score\">"
              + t.score + "</p>\r\n</li>\r\n";
    }
    html += "</ul>\r\n";
    // An out-of-range page gets the empty-list notice in place of a pager, so page 0 and pages
    // past the end look alike.
    if (inRange)
        html += pager(series, typeCode, yearCode, page, count) + "\r\n";
    else
        html += u8"<p class=\"empty\">暂无相关影片</p>\r\n"_gbk;
    html += u8"</div>\r\n<!-- 列表 -->\r\n"_gbk;
    html += kFoot;
    return html;
}

std::string filmPage(const SiteHosts& hosts, const Title& film)
{
    std::string html = head(film.name);
    html += concat({u8"<!-- 介绍 -->\r\n<div class=\"s-top\">\r\n<div class=\"s-top-left\"><img src=\"//"_gbk,
                    hosts.images, posterPath(film), "\" alt=\"\" /></div>\r\n<div class=\"s-top-right\">\r\n<h1>",
                    film.name, "</h1>\r\n"});
    html += concat({"<p class=\"p-score\"><em class=\"emScore\">", film.score,
                    u8"</em>分</p>\r\n<ul class=\"s-top-list\">\r\n"_gbk});
    html += concat({u8"<li><em>主演：</em>"_gbk, castLinks(film), "</li>\r\n"});
    html += concat({u8"<li><em>导演：</em><a href=\"#\">"_gbk, film.director, "</a></li>\r\n"});
    html += concat(
        {u8"<li><em>类型：</em><a href=\"#\">"_gbk, typeLabel(film), u8"</a><a href=\"#\">剧情</a></li>\r\n"_gbk});
    html += concat({u8"<li><em>时长：</em><em>"_gbk, std::to_string(film.minutes), u8"分钟</em></li>\r\n"_gbk});
    html += concat({u8"<li><em>年代：</em><em>"_gbk, std::to_string(film.year), "</em></li>\r\n"});
    html += concat({u8"<li><em>地区：</em><a href=\"#\">"_gbk, film.region, "</a></li>\r\n"});
    html += concat({u8"<li><em>简介：</em><span class=\"sAll\">"_gbk, film.synopsis, "</span></li>\r\n"});
    html += u8"</ul>\r\n</div>\r\n</div>\r\n<!-- 介绍 -->\r\n<!-- 播放 -->\r\n<div class=\"s-play\">\r\n<ul>\r\n"_gbk;
    // Each platform of the film gets one play link, pointing at the address of episode 1.
    for (int p : film.platforms) {
        const Platform& platform = platforms()[static_cast<size_t>(p)];
        html += "<li><a href=\"" + episodeAddress(hosts, film, p, 1) + "\" target=\"_blank\"><img src=\""
              + iconAddress(hosts, platform) + "\" alt=\"\" />" + platform.name + "</a></li>\r\n";
    }
    html += u8"</ul>\r\n</div>\r\n<!-- 播放 -->\r\n"_gbk;
    html += kFoot;
    return html;
}

std::string seriesPage(const SiteHosts& hosts, const Title& show)
{
    const std::string episodes = std::to_string(show.episodes);
    // A finished series shows its total episode count, and a running one shows its latest episode.
    const std::string count = show.finished ? concat({u8"全&nbsp;"_gbk, episodes, u8" 集"_gbk})
                                            : concat({u8"更新至&nbsp;第"_gbk, episodes, u8"集\r\n"_gbk});
    std::string html = head(show.name);
    html += concat({u8"<!-- 介绍 -->\r\n<div class=\"s-top\">\r\n<div class=\"s-top-left\"><img src=\"//"_gbk,
                    hosts.images, posterPath(show), "\" title=\"", show.name,
                    "\" alt=\"\" /></div>\r\n<div class=\"s-top-right\">\r\n<h1>", show.name, "</h1>\r\n"});
    html += concat({"<p class=\"p-score\"><em class=\"emScore\">", show.score, u8"</em>分 <em class=\"emNum\">"_gbk,
                    count, "</em></p>\r\n<ul class=\"s-top-list\">\r\n"});
    html += concat(
        {u8"<li><em>主演：</em>"_gbk, castLinks(show), u8"<a href=\"#\" class=\"more\">更多</a></li>\r\n"_gbk});
    html += concat({u8"<li><em>导演：</em><a href=\"#\">"_gbk, show.director, "</a></li>\r\n"});
    html += concat({u8"<li><em>类型：</em><a href=\"#\">"_gbk, typeLabel(show), "</a></li>\r\n"});
    html += concat({u8"<li><em>年代：</em><a href=\"#\">"_gbk, std::to_string(show.year), "</a></li>\r\n"});
    html += concat({u8"<li><em>地区：</em><a href=\"#\">"_gbk, show.region, "</a></li>\r\n"});
    html += concat({u8"<li><em>简介：</em><span>"_gbk, show.synopsis, "</span></li>\r\n</ul>\r\n</div>\r\n"});
    html += u8"<div class=\"s-source\">\r\n<!-- 播放源标签 -->\r\n<div class=\"play-tabs\">\r\n"_gbk;
    // One source tab per platform, then below them one full episode list per platform in the same
    // order, linking episodes 1 to `episodes`.
    for (int p : show.platforms) {
        const Platform& platform = platforms()[static_cast<size_t>(p)];
        html += "<a href=\"javascript:;\" class=\"tab\"><img src=\"" + iconAddress(hosts, platform) + "\">"
              + platform.name + "</a>\r\n";
    }
    html += u8"</div>\r\n<!-- 播放源标签 -->\r\n"_gbk;
    for (int p : show.platforms) {
        html +=
            u8"<!-- 集数（show=1的时候显示完整列表，show=2时显示更多按钮） begin-->\r\n<div class=\"ep-list\">\r\n"_gbk;
        for (int e = 1; e <= show.episodes; ++e)
            html += "<a href=\"" + episodeAddress(hosts, show, p, e) + "\" target=\"_blank\">" + std::to_string(e)
                  + "</a>\r\n";
        html += u8"</div>\r\n<!-- 集数（show=1的时候显示完整列表，show=2时显示更多按钮） end-->\r\n"_gbk;
    }
    html += u8"</div>\r\n</div>\r\n<!-- 介绍 -->\r\n"_gbk;
    html += kFoot;
    return html;
}

std::string searchPage(const SiteHosts& hosts, const std::string& keyword)
{
    std::vector<const Title*> hits;
    // Films are searched before series, so films are listed first; findText returns -1 on a miss.
    if (!keyword.empty())
        for (const auto* list : {&films(), &series()})
            for (const auto& t : *list)
                if (findText(t.name, keyword) != -1)
                    hits.push_back(&t);
    // Only the first cast member is shown. Detail links here are absolute http addresses, unlike
    // those on the listing.
    const auto entry = [&](const Title& t) {
        const std::string detail = "http://" + (t.series ? hosts.series : hosts.film) + detailPath(t);
        return concat(
            {"<li class=\"s-item\">\r\n<div class=\"s-pic\"><a href=\"", detail, "\" target=\"_blank\"><img src=\"//",
             hosts.images, "/lazy.gif\" data-src=\"//", hosts.images, posterPath(t), "\" title=\"", t.name,
             "\" alt=\"\" /></a></div>\r\n<div class=\"s-info\">\r\n<h2><a href=\"", detail, "\" target=\"_blank\">",
             t.name, "</a><span class=\"sStyle\">", t.series ? u8"电视剧"_gbk : u8"电影"_gbk,
             u8"</span></h2>\r\n<p>主演："_gbk, t.cast.front(), "</p>\r\n</div>\r\n</li>\r\n"});
    };
    std::string html = head(concat({u8"搜索 "_gbk, keyword}));
    html += u8"<!-- 搜索结果 start-->\r\n<div class=\"s-result\">\r\n<ul>\r\n"_gbk;
    // The first kSearchHitsBeforeAd hits go above the advertisement block and the rest into a
    // second list below it, which is emitted even when it is empty.
    for (size_t i = 0; i < hits.size() && i < kSearchHitsBeforeAd; ++i)
        html += entry(*hits[i]);
    // The no-results notice appears only in the first list.
    if (hits.empty())
        html += u8"<p class=\"empty\">没有找到相关内容</p>\r\n"_gbk;
    html +=
        u8"</ul>\r\n</div>\r\n<!--第1个广告 start-->\r\n<div class=\"ad\">演示广告位</div>\r\n<!--第1个广告 end-->\r\n"_gbk
        u8"<div class=\"s-result\">\r\n<ul>\r\n"_gbk;
    for (size_t i = kSearchHitsBeforeAd; i < hits.size(); ++i)
        html += entry(*hits[i]);
    html += "</ul>\r\n</div>\r\n";
    html += kFoot;
    return html;
}

} // namespace pelizo::demo
