/*
 * Holds the type and year filter choices for the two listing categories. Each item pairs a label
 * to show, converted to code page 936 by _gbk, with the code that goes into a listing address; the
 * first item of every list has an empty code and stands for all. On the first call, each function
 * copies its arrays into function-local static vectors, so the references they return stay valid
 * for the rest of the program. Category 1 selects the film lists, and every other value, 2
 * included, gets the series lists.
 */
#include "scrape/listing_filters.h"

#include "text/gbk_literal.h"

#include <iterator>

namespace pelizo {
namespace {

// Arrays rather than braced lists for the vectors: clang 14 crashes on a
// vector's braced list that holds _gbk literals (see text/gbk_literal.h).
constexpr FilterItem kFilmTypes[] = {
    {u8"全部"_gbk.data(), ""},          {u8"爱情"_gbk.data(), "aiqing"},        {u8"动作"_gbk.data(), "dongzuo"},
    {u8"喜剧"_gbk.data(), "xiju"},      {u8"战争"_gbk.data(), "zhanzheng"},     {u8"科幻"_gbk.data(), "kehuan"},
    {u8"剧情"_gbk.data(), "juqing"},    {u8"武侠"_gbk.data(), "wuxia"},         {u8"冒险"_gbk.data(), "maoxian"},
    {u8"枪战"_gbk.data(), "qiangzhan"}, {u8"恐怖"_gbk.data(), "kongbu"},        {u8"悬疑"_gbk.data(), "xuanyi"},
    {u8"犯罪"_gbk.data(), "fanzui"},    {u8"奇幻"_gbk.data(), "qihuan"},        {u8"动画"_gbk.data(), "donghua"},
    {u8"惊悚"_gbk.data(), "jingsong"},  {u8"经典"_gbk.data(), "jingdian"},      {u8"青春"_gbk.data(), "qingchun"},
    {u8"文艺"_gbk.data(), "wenyi"},     {u8"微电影"_gbk.data(), "weidianying"}, {u8"古装"_gbk.data(), "guzhuang"},
    {u8"历史"_gbk.data(), "lishi"},     {u8"运动"_gbk.data(), "yundong"},       {u8"农村"_gbk.data(), "nongcun"},
};

// The series genres reuse some film codes, such as zhanzheng and xuanyi, but the set and its order
// differ, so the two lists cannot be shared.
constexpr FilterItem kSeriesTypes[] = {
    {u8"全部"_gbk.data(), ""},        {u8"言情"_gbk.data(), "yanqing"},   {u8"偶像"_gbk.data(), "ouxiang"},
    {u8"都市"_gbk.data(), "dushi"},   {u8"战争"_gbk.data(), "zhanzheng"}, {u8"悬疑"_gbk.data(), "xuanyi"},
    {u8"伦理"_gbk.data(), "lunli"},   {u8"惊悚"_gbk.data(), "jingsong"},  {u8"网络剧"_gbk.data(), "wangluoju"},
    {u8"警匪"_gbk.data(), "jingfei"}, {u8"古装"_gbk.data(), "guzhuang"},  {u8"武侠"_gbk.data(), "wuxia"},
    {u8"神话"_gbk.data(), "shenhua"}, {u8"历史"_gbk.data(), "lishi"},     {u8"动作"_gbk.data(), "dongzuo"},
    {u8"谍战"_gbk.data(), "diezhan"}, {u8"喜剧"_gbk.data(), "xiju"},      {u8"抗日"_gbk.data(), "kangri"},
    {u8"家庭"_gbk.data(), "jiating"}, {u8"剧情"_gbk.data(), "juqing"},    {u8"励志"_gbk.data(), "lizhi"},
    {u8"农村"_gbk.data(), "nongcun"}, {u8"科幻"_gbk.data(), "kehuan"},    {u8"军旅"_gbk.data(), "junlv"},
};

// A year range's code is its two end years run together: "2010-2000" becomes "20102000". The film
// list ends with a band from 1969 back to 1800.
constexpr FilterItem kFilmYears[] = {
    {u8"全部"_gbk.data(), ""}, {"2017", "2017"}, {"2016", "2016"}, {"2015", "2015"},          {"2014", "2014"},
    {"2013", "2013"},          {"2012", "2012"}, {"2011", "2011"}, {"2010-2000", "20102000"}, {"1969-1800", "19691800"},
};

// The series years add a 1999-1990 band, and the oldest band here starts at 1989 instead of 1969.
constexpr FilterItem kSeriesYears[] = {
    {u8"全部"_gbk.data(), ""}, {"2017", "2017"},          {"2016", "2016"},          {"2015", "2015"},
    {"2014", "2014"},          {"2013", "2013"},          {"2012", "2012"},          {"2011", "2011"},
    {"2010-2000", "20102000"}, {"1999-1990", "19991990"}, {"1989-1800", "19891800"},
};

} // namespace

const std::vector<FilterItem>& typeFilterItems(int category)
{
    // C++ builds each static vector once, on the first call, and that start-up is thread-safe;
    // later calls hand out the same object.
    static const std::vector<FilterItem> films(std::begin(kFilmTypes), std::end(kFilmTypes));
    static const std::vector<FilterItem> series(std::begin(kSeriesTypes), std::end(kSeriesTypes));
    // Any category other than 1, including invalid ones, falls through to the series list.
    return category == 1 ? films : series;
}

const std::vector<FilterItem>& yearFilterItems(int category)
{
    static const std::vector<FilterItem> films(std::begin(kFilmYears), std::end(kFilmYears));
    static const std::vector<FilterItem> series(std::begin(kSeriesYears), std::end(kSeriesYears));
    return category == 1 ? films : series;
}

} // namespace pelizo
