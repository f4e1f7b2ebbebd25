/*
 * Composes the details tab's display strings by concatenating encoded labels with scraped fields,
 * with lines split by "\r\n". The film and series texts differ in their leading spaces and in
 * where the synopsis starts.
 */
#include "scrape/detail_texts.h"

#include "text/gbk_literal.h"
#include "text/text.h"

namespace pelizo {

const char* const kFeatureLabel = u8"正片"_gbk.data();
const char* const kNoSourceLabel = u8"暂无播放地址"_gbk.data();

std::string filmInformationText(const FilmDetail& d)
{
    return concat({u8" 类型："_gbk, d.genre, u8"   年代："_gbk, d.year, u8"   地区："_gbk, d.region,
                   u8"\r\n 导演："_gbk, d.director, u8"\r\n 主演："_gbk, d.cast, u8"\r\n\r\n 简介："_gbk, d.synopsis});
}

std::string seriesInformationText(const SeriesDetail& d)
{
    return concat({u8"类型："_gbk, d.genre, u8"   年代："_gbk, d.year, u8"   地区："_gbk, d.region, u8"\r\n导演："_gbk,
                   d.director, u8"\r\n主演："_gbk, d.cast, u8"\r\n简介：\r\n"_gbk, d.synopsis});
}

std::string filmScoreLine(const FilmDetail& d) { return concat({u8"评分："_gbk, d.score}); }

std::string seriesScoreLine(const SeriesDetail& d)
{
    return concat({u8"评分："_gbk, d.score, u8"    集数："_gbk, d.episodeCount});
}

// The number goes in as ASCII digits from std::to_string: episodeLabel(3) is 第, "3", 集; a negative
// n keeps its minus sign.
std::string episodeLabel(int n) { return concat({u8"第"_gbk, std::to_string(n), u8"集"_gbk}); }

} // namespace pelizo
