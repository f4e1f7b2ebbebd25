/*
 * Checks the film and series detail parsers on pages built by hand. It covers every introduction
 * field, play sources in page order, and episode blocks matched to source tabs in order. When a
 * block has only one of its two bounding comments, every output must be cleared rather than left
 * stale. Pages shaped so a pattern rescans the rest of the page at every start must give empty
 * results and the hostile-page reason, while a sound introduction on the same page still parses.
 */
#include "scrape/film_scraper.h"
#include "scrape/scrape_reason.h"
#include "scrape/series_scraper.h"
#include "text/gbk_literal.h"
#include "text/text.h"

#include <gtest/gtest.h>

using namespace pelizo;

namespace {

// The introduction lies between two 介绍 comments and the sources between two 播放 comments. The tests
// show that for director, genre and region only the first link counts, while the cast joins every
// name.
const std::string kFilmPage(u8R"(<html><head><meta charset="gbk"></head><body>
<!-- 介绍 -->
<div><img src="//i/p.jpg" title="海报"><h1>长安往事</h1>
<em class="emScore">8.6</em>
<ul>
<li><em>主演：</em><a href="/s/1">张三</a><a href="/s/2">李四</a><a href="/s/3">王五</a></li>
<li><em>导演：</em><a href="#">导演甲</a><a href="#">导演乙</a></li>
<li><em>类型：</em><a href="#">动作</a><a href="#">剧情</a></li>
<li><em>时长：</em><em>118分钟</em></li>
<li><em>年代：</em><em>2015</em></li>
<li><em>地区：</em><a href="#">中国大陆</a><a href="#">中国香港</a></li>
<li><em>简介：</em><span class="sAll">一段跨越十年的约定。</span></li>
</ul></div>
<!-- 介绍 -->
<!-- 播放 -->
<a href="http://jia.example/play/1.html" target="_blank"><img src="//i/jia.png" alt="" /> 甲视频 </a>
<a href="http://yi.example/play/1.html?x=1&amp;y=2"><IMG SRC="//i/yi.png">乙视频</a>
<!-- 播放 -->
</body></html>)"_gbk);

} // namespace

TEST(FilmScraper, EveryFieldOfTheIntroduction)
{
    FilmDetail d;
    // The preset title shows that parsing overwrites fields instead of keeping old values.
    d.title = "stale";
    EXPECT_TRUE(parseFilmInfo(kFilmPage, d));
    EXPECT_EQ(d.title, u8"长安往事"_gbk);
    EXPECT_EQ(d.score, "8.6");
    EXPECT_EQ(d.cast, u8"张三、李四、王五、"_gbk);
    EXPECT_EQ(d.director, u8"导演甲"_gbk);
    EXPECT_EQ(d.genre, u8"动作"_gbk);
    EXPECT_EQ(d.duration, u8"118分钟"_gbk);
    EXPECT_EQ(d.year, "2015");
    EXPECT_EQ(d.region, u8"中国大陆"_gbk);
    EXPECT_EQ(d.synopsis, u8"一段跨越十年的约定。"_gbk);
}

TEST(FilmScraper, MissingBlockGivesEmptyFields)
{
    FilmDetail d;
    d.title = d.cast = "stale";
    // With only one 介绍 comment there is no block: the parse returns false and clears every field.
    const std::string once(u8"<!-- 介绍 --><h1>x</h1>"_gbk);
    EXPECT_FALSE(parseFilmInfo(once, d));
    EXPECT_EQ(d.title, "");
    EXPECT_EQ(d.cast, "");
    EXPECT_EQ(d.synopsis, "");
}

TEST(FilmScraper, SourcesAsTheyStandInPageOrder)
{
    // The four preset entries are replaced, not appended to. Names keep their surrounding spaces,
    // and hrefs keep &amp; as written. The upper-case IMG tag matches too.
    std::vector<FilmSource> sources(4);
    ASSERT_EQ(parseFilmSources(kFilmPage, sources), 2);
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].name, u8" 甲视频 "_gbk);
    EXPECT_EQ(sources[0].playUrl, "http://jia.example/play/1.html");
    EXPECT_EQ(sources[1].name, u8"乙视频"_gbk);
    EXPECT_EQ(sources[1].playUrl, "http://yi.example/play/1.html?x=1&amp;y=2");

    // An empty source block returns 0 and clears the list.
    EXPECT_EQ(parseFilmSources(std::string(u8"<!-- 播放 --><p>none</p><!-- 播放 -->"_gbk), sources), 0);
    EXPECT_TRUE(sources.empty());
}

namespace {

// Each episode block is wrapped between these two comments.
constexpr std::string_view kBegin = u8"<!-- 集数（show=1的时候显示完整列表，show=2时显示更多按钮） begin-->"_gbk;
constexpr std::string_view kEnd = u8"<!-- 集数（show=1的时候显示完整列表，show=2时显示更多按钮） end-->"_gbk;

// Builds a series page with CRLF line ends. castLine goes into the cast item, tabs sits between
// two 播放源标签 comments, and each block is wrapped by kBegin and kEnd. All of this comes before the
// closing 介绍 comment.
std::string seriesPage(const std::string& castLine, const std::string& tabs, const std::vector<std::string>& blocks)
{
    std::string page = concat(
        {u8"<html><body>\r\n<!-- 介绍 -->\r\n<img src=\"//i/p.jpg\" title=\"故园之恋\" alt=\"x\">\r\n"_gbk
         u8"<em class=\"emScore\">7.9</em><em class=\"emNum\">更新至&nbsp;第 12\r\n集</em>\r\n<ul>"_gbk
         u8"<li><em>主演：</em>"_gbk,
         castLine,
         u8"</li>\r\n"_gbk
         u8"<li><em>导演：</em><a href=\"#\">导演丙</a><a href=\"#\">x</a></li>\r\n"_gbk
         u8"<li><em>类型：</em><a href=\"#\">言情</a></li>\r\n"_gbk
         u8"<li><em>年代：</em><a href=\"#\">2016</a></li>\r\n"_gbk
         u8"<li><em>地区：</em><a href=\"#\">韩国</a></li>\r\n"_gbk
         u8"<li><em>简介：</em><span>小城里的平凡日子。</span><span>二</span></li></ul>\r\n"_gbk
         u8"<!-- 播放源标签 -->"_gbk,
         tabs, u8"<!-- 播放源标签 -->\r\n"_gbk});
    for (const auto& b : blocks)
        page += concat({kBegin, "\r\n", b, "\r\n", kEnd, "\r\n"});
    page += u8"<!-- 介绍 -->\r\n</body></html>"_gbk;
    return page;
}

std::string tab(std::string_view text)
{
    return concat({"<a href=\"javascript:;\"><img src=\"//i/icon.png\">", text, "</a>\r\n"});
}

// Four cast links whose last one is dropped: the expected cast is 甲、乙、丙、. A single link gives an
// empty cast.
const std::string kFourCast(u8"<a>甲</a><a>乙</a><a>丙</a><a>更多</a>"_gbk);

} // namespace

TEST(SeriesScraper, EveryFieldOfTheIntroduction)
{
    SeriesDetail d;
    EXPECT_TRUE(parseSeriesInfo(seriesPage(kFourCast, "", {}), d));
    EXPECT_EQ(d.title, u8"故园之恋"_gbk);
    // The non-breaking space, the space and the CRLF are removed from 更新至&nbsp;第 12\r\n集.
    EXPECT_EQ(d.episodeCount, u8"更新至第12集"_gbk);
    EXPECT_EQ(d.score, "7.9");
    EXPECT_EQ(d.cast, u8"甲、乙、丙、"_gbk);
    EXPECT_EQ(d.director, u8"导演丙"_gbk);
    EXPECT_EQ(d.genre, u8"言情"_gbk);
    EXPECT_EQ(d.year, "2016");
    EXPECT_EQ(d.region, u8"韩国"_gbk);
    EXPECT_EQ(d.synopsis, u8"小城里的平凡日子。"_gbk);

    EXPECT_TRUE(parseSeriesInfo(seriesPage(std::string(u8"<a>独角</a>"_gbk), "", {}), d));
    EXPECT_EQ(d.cast, "");
    // A page with one 介绍 comment fails and clears the title left by the previous parse.
    EXPECT_FALSE(parseSeriesInfo(std::string(u8"<!-- 介绍 -->"_gbk), d));
    EXPECT_EQ(d.title, "");
}

TEST(SeriesScraper, EpisodeCountKeepsALoneLineFeed)
{
    SeriesDetail d;
    std::string page = seriesPage(kFourCast, "", {});
    // Replaces 9 bytes: 第 (2), a space (1), "12" (2), CRLF (2) and 集 (2). Only the pair is
    // removed, so a lone LF stays.
    page.replace(page.find(u8"第 12\r\n集"_gbk), 9, u8"第 12\n集"_gbk);
    parseSeriesInfo(page, d);
    EXPECT_EQ(d.episodeCount, u8"更新至第12\n集"_gbk);
}

TEST(SeriesScraper, SourcesWithTheirEpisodeBlocks)
{
    // Three tabs. The ASCII letters of "yi" all drop, giving an empty name. The space inside 丙 视频
    // and the trailing one after 甲视频 drop, but the leading CRLF stays.
    const std::string tabs = tab(u8"\r\n甲视频 "_gbk) + tab("yi") + tab(u8"丙 视频"_gbk);
    // Links without a query end at their closing quote, the last one included.
    // (Named first: clang 14 crashes on a vector's braced list that holds a
    // _gbk literal.)
    const std::string unquoted(
        u8"<a href=\"http://yi.example/p/1.html\">1</a> 第二集 <a href=\"http://yi.example/p/2.html?a\">2</a>"_gbk
        u8"<a href=\"http://yi.example/p/3.html\">3</a>"_gbk);
    // Blocks are matched to tabs in order; the third tab has none.
    const std::vector<std::string> blocks = {
        // Query parts are dropped; the order of the links is kept.
        "<a href=\"http://jia.example/p/1-2.html?from=x\">2</a><A HREF=\"http://jia.example/p/1-1.html?from=x\">1</A>",
        unquoted,
    };
    // The stale entry shows that the list is replaced.
    std::vector<SeriesSource> sources(1, SeriesSource{"stale", {"x"}});
    ASSERT_EQ(parseSeriesSources(seriesPage(kFourCast, tabs, blocks), sources), 3);
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0].name, u8"\r\n甲视频"_gbk);
    EXPECT_EQ(sources[0].episodes,
              (std::vector<std::string>{"http://jia.example/p/1-2.html", "http://jia.example/p/1-1.html"}));
    EXPECT_EQ(sources[1].name, "");
    EXPECT_EQ(sources[1].episodes, (std::vector<std::string>{"http://yi.example/p/1.html", "http://yi.example/p/2.html",
                                                             "http://yi.example/p/3.html"}));
    // No block of its own: an empty episode list.
    EXPECT_EQ(sources[2].name, u8"丙视频"_gbk);
    EXPECT_TRUE(sources[2].episodes.empty());

    // Without tab links the result is 0 and the list is cleared, even though episode blocks are
    // present.
    EXPECT_EQ(parseSeriesSources(seriesPage(kFourCast, "<p>no tabs</p>", blocks), sources), 0);
    EXPECT_TRUE(sources.empty());
}

TEST(SeriesScraper, KeepNonAscii)
{
    // Tab and the Chinese characters stay; letters, space, '~' and DEL (0x7f) go.
    EXPECT_EQ(keepNonAscii(std::string(u8"a中 b\t文~\x7f"_gbk)), u8"中\t文"_gbk);
    EXPECT_EQ(keepNonAscii("abc"), "");
}

TEST(DetailScrapers, AHostilePageGivesNothingAndSaysWhy)
{
    // Lines that send each pattern back over the rest of the line or page at
    // every start: no "src=" after the links, no "</a>" after the ">"s.
    std::string links;
    // 20000 links with no "src=" after them.
    for (int i = 0; i < 20000; ++i)
        links += "href=\"a\" ";
    // The film page is cut before its play block, and the hostile links are put in its place. The
    // block ends with ">x<" and no "</a>".
    const std::string film = concat({kFilmPage.substr(0, kFilmPage.find(u8"<!-- 播放 -->"_gbk)), u8"<!-- 播放 -->"_gbk,
                                     links, u8">x<\r\n<!-- 播放 -->"_gbk});
    std::string reason;
    std::vector<FilmSource> filmSources(1);
    EXPECT_EQ(parseFilmSources(film, filmSources, reason), 0);
    EXPECT_TRUE(filmSources.empty());
    EXPECT_EQ(reason, hostilePageReason());
    FilmDetail d;
    EXPECT_TRUE(parseFilmInfo(film, d, reason)); // the introduction itself is sound
    // A successful parse resets the reason to empty.
    EXPECT_EQ(reason, "");
    EXPECT_EQ(d.title, u8"长安往事"_gbk);

    // A cast of "<b>" followed by 100000 '>' and no "</a>" makes the whole introduction refused
    // and the title cleared, in both the film and the series parser.
    const std::string cast = "<b>" + std::string(100000, '>');
    EXPECT_FALSE(
        parseFilmInfo(concat({u8"<!-- 介绍 --><h1>x</h1><li><em>主演：</em>"_gbk, cast, u8"</li><!-- 介绍 -->"_gbk}), d,
                      reason));
    EXPECT_EQ(d.title, "");
    EXPECT_EQ(reason, hostilePageReason());
    SeriesDetail s;
    EXPECT_FALSE(parseSeriesInfo(seriesPage(cast, "", {}), s, reason));
    EXPECT_EQ(s.title, "");
    EXPECT_EQ(reason, hostilePageReason());

    std::string tabs;
    // 20000 tab images with no "</a>" after the final ">". One sound episode block follows.
    for (int i = 0; i < 20000; ++i)
        tabs += "<img src=\"x\">\r\n";
    std::vector<SeriesSource> sources(1);
    EXPECT_EQ(parseSeriesSources(seriesPage(kFourCast, tabs + ">", {"<a href=\"http://a/1?\">1</a>"}), sources, reason),
              0);
    EXPECT_TRUE(sources.empty());
    EXPECT_EQ(reason, hostilePageReason());
}
