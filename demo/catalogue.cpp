/*
 * Builds a fixed demo catalogue of 150 films and 100 series from small name tables, using modular
 * arithmetic on each title's ordinal, so the same ordinal always yields the same title. films()
 * and series() build their lists once, on the first call, and return references that stay valid;
 * findTitle and filterTitles hand out pointers into those lists. Type filters match through the
 * listing filter table, and year filters match through the codes from yearCode.
 */
#include "demo/catalogue.h"

#include "scrape/listing_filters.h"
#include "text/gbk_literal.h"
#include "text/text.h"

#include <iterator>
#include <string_view>

namespace pelizo::demo {
namespace {

constexpr int kFilmCount = 150;
constexpr int kSeriesCount = 100;

constexpr std::string_view kTitleHeads[] = {u8"长安"_gbk, u8"江湖"_gbk, u8"星河"_gbk, u8"云端"_gbk, u8"北方"_gbk,
                                            u8"南国"_gbk, u8"风起"_gbk, u8"月下"_gbk, u8"少年"_gbk, u8"盛世"_gbk,
                                            u8"边城"_gbk, u8"山海"_gbk, u8"雪域"_gbk, u8"烟雨"_gbk, u8"锦绣"_gbk,
                                            u8"天涯"_gbk, u8"故园"_gbk, u8"长夜"_gbk, u8"晨曦"_gbk, u8"暗流"_gbk};
constexpr std::string_view kTitleTails[] = {u8"往事"_gbk,     u8"传奇"_gbk, u8"之恋"_gbk, u8"密码"_gbk,
                                            u8"归途"_gbk,     u8"风云"_gbk, u8"少年"_gbk, u8"秘档"_gbk,
                                            u8"十二时辰"_gbk, u8"行动"_gbk, u8"之约"_gbk, u8"迷局"_gbk,
                                            u8"岁月"_gbk,     u8"征途"_gbk, u8"日记"_gbk, u8"来信"_gbk};
constexpr std::string_view kSurnames[] = {u8"王"_gbk, u8"李"_gbk, u8"张"_gbk, u8"刘"_gbk, u8"陈"_gbk, u8"杨"_gbk,
                                          u8"赵"_gbk, u8"黄"_gbk, u8"周"_gbk, u8"吴"_gbk, u8"徐"_gbk, u8"孙"_gbk,
                                          u8"胡"_gbk, u8"朱"_gbk, u8"高"_gbk, u8"林"_gbk};
constexpr std::string_view kGivenNames[] = {u8"子墨"_gbk, u8"雨桐"_gbk, u8"浩然"_gbk, u8"思远"_gbk,
                                            u8"若曦"_gbk, u8"明轩"_gbk, u8"嘉怡"_gbk, u8"一凡"_gbk,
                                            u8"晓峰"_gbk, u8"婉清"_gbk, u8"志强"_gbk, u8"梦瑶"_gbk};
constexpr std::string_view kRegions[] = {u8"中国大陆"_gbk, u8"中国香港"_gbk, u8"中国台湾"_gbk, u8"美国"_gbk,
                                         u8"韩国"_gbk,     u8"日本"_gbk,     u8"英国"_gbk,     u8"法国"_gbk};
constexpr std::string_view kSynopsisOpenings[] = {u8"一段跨越十年的约定，"_gbk,
                                                  u8"小城里的平凡日子被一封旧信打破，"_gbk,
                                                  u8"风雨飘摇的年代，"_gbk,
                                                  u8"一支临时拼凑的小队"_gbk,
                                                  u8"繁华都市的霓虹之下，"_gbk,
                                                  u8"古道边的客栈里，"_gbk};
constexpr std::string_view kSynopsisEndings[] = {u8"几个年轻人在命运的岔路口作出了各自的选择。"_gbk,
                                                 u8"一场关于勇气与守护的故事由此展开。"_gbk,
                                                 u8"真相在层层迷雾中渐渐浮出水面。"_gbk,
                                                 u8"他们终于明白，家才是最远的远方。"_gbk,
                                                 u8"笑声与泪水交织成一曲动人的歌。"_gbk};

const int kFilmYears[] = {2017, 2016, 2015, 2014, 2013, 2012, 2011, 2008, 2005, 2002, 1995, 1988, 1965, 1958};
const int kSeriesYears[] = {2017, 2016, 2015, 2014, 2013, 2012, 2011, 2009, 2006, 2001, 1997, 1993, 1986, 1982};

// The seed picks a surname by seed % 16 and a given name by (seed / 16 + seed * 5) % 12; for
// example, seed 3 gives surname 3 and given name (0 + 15) % 12 = 3.
std::string personName(int seed) { return concat({kSurnames[seed % 16], kGivenNames[(seed / 16 + seed * 5) % 12]}); }

// Every title gets a distinct head and tail pair: 37 is prime to 20 * 16.
std::string titleName(int ordinal)
{
    // Ordinals 0 to 249 stay under 320, so no two titles share a name. For example, ordinal 1
    // gives k = 37, which selects head 2 and tail 5.
    const int k = (ordinal * 37) % 320;
    return concat({kTitleHeads[k / 16], kTitleTails[k % 16]});
}

Title makeTitle(int ordinal, bool isSeries)
{
    Title t;
    t.series = isSeries;
    // Series ordinals start at kFilmCount, so i restarts at 0 for them. Film ids run 1001 to 1150
    // and series ids 2001 to 2100, so the two ranges never overlap.
    const int i = isSeries ? ordinal - kFilmCount : ordinal;
    t.id = (isSeries ? 2001 : 1001) + i;
    t.name = titleName(ordinal);
    // typeIndex stays within 1 to 23, which matches positions 1 onward in the listing type table.
    // Films take each index in turn; series step through the indices by 5.
    t.typeIndex = isSeries ? (i * 5) % 23 + 1 : i % 23 + 1;
    t.year = isSeries ? kSeriesYears[i % 14] : kFilmYears[i % 14];
    // People, scores and synopses follow the ordinal over both categories.
    const int o = ordinal;
    t.region = kRegions[(o * 3) % 8];
    t.director = personName(o * 7 + 3);
    const int castSize = 3 + o % 3;
    for (int c = 0; c < castSize; ++c)
        t.cast.push_back(personName(o * 11 + c * 5 + 1));
    // The score runs from 5.0 to 9.9. For example, o = 1 gives 5 + 7 % 5 = 7 and 3 % 10 = 3, so
    // "7.3".
    t.score = std::to_string(5 + (o * 7) % 5) + "." + std::to_string((o * 3) % 10);
    t.synopsis = concat({kSynopsisOpenings[o % 6], kSynopsisEndings[(o / 2) % 5]});
    if (isSeries) {
        // 1 to 80 episodes; every tenth series is still airing.
        t.episodes = i % 20 == 7 ? 1 : (i * 13) % 80 + 1;
        t.finished = i % 10 != 4;
        // The indices wrap modulo 3, so a title lists one to three platforms with no repeats.
        const int platformCount = 1 + i % 3;
        for (int p = 0; p < platformCount; ++p)
            t.platforms.push_back((i + p) % 3);
    } else {
        t.minutes = 85 + (i * 7) % 60;
        const int platformCount = 1 + (i + 1) % 3;
        for (int p = 0; p < platformCount; ++p)
            t.platforms.push_back((i + p) % 3);
    }
    return t;
}

} // namespace

const std::vector<Platform>& platforms()
{
    // An array first: clang 14 crashes on a vector's braced list that holds
    // _gbk literals (see text/gbk_literal.h).
    static const Platform kPlatforms[] = {
        {"jia", std::string(u8"甲视频"_gbk), true},
        {"yi", std::string(u8"乙视频"_gbk), true},
        {"bing", std::string(u8"丙视频"_gbk), false},
    };
    // The vector is copied from the array once and then shared by every caller.
    static const std::vector<Platform> list(std::begin(kPlatforms), std::end(kPlatforms));
    return list;
}

const std::vector<Title>& films()
{
    static const std::vector<Title> list = [] {
        std::vector<Title> v;
        v.reserve(kFilmCount);
        for (int i = 0; i < kFilmCount; ++i)
            v.push_back(makeTitle(i, false));
        return v;
    }();
    return list;
}

const std::vector<Title>& series()
{
    static const std::vector<Title> list = [] {
        std::vector<Title> v;
        for (int i = kFilmCount; i < kFilmCount + kSeriesCount; ++i)
            v.push_back(makeTitle(i, true));
        return v;
    }();
    return list;
}

const Title* findTitle(int id)
{
    // Films are searched before series; because the id ranges are disjoint, the order changes only
    // the speed of the search.
    for (const auto* list : {&films(), &series()})
        for (const auto& t : *list)
            if (t.id == id)
                return &t;
    return nullptr;
}

std::string yearCode(bool isSeries, int year)
{
    // From 2011 to 2017 the code is the year itself. Other years fall into range codes: a 2005
    // title gives "20102000". A 1995 or 1988 film gives an empty code, because films have no range
    // that covers 1970 to 1999.
    if (year >= 2011 && year <= 2017)
        return std::to_string(year);
    if (year >= 2000 && year <= 2010)
        return "20102000";
    if (isSeries && year >= 1990 && year <= 1999)
        return "19991990";
    if (isSeries && year >= 1800 && year <= 1989)
        return "19891800";
    if (!isSeries && year >= 1800 && year <= 1969)
        return "19691800";
    return {};
}

bool filterTitles(bool isSeries, const std::string& typeCode, const std::string& yearCodeWanted,
                  std::vector<const Title*>& out)
{
    out.clear();
    int typeIndex = 0;
    if (!typeCode.empty()) {
        // Entry 0 of the table is skipped, and a title's typeIndex is its position in this table.
        // An unknown code returns false and leaves out empty.
        const auto& table = typeFilterItems(isSeries ? 2 : 1);
        for (size_t i = 1; i < table.size(); ++i)
            if (typeCode == table[i].code)
                typeIndex = static_cast<int>(i);
        if (typeIndex == 0)
            return false;
    }
    for (const auto& t : isSeries ? series() : films()) {
        if (typeIndex != 0 && t.typeIndex != typeIndex)
            continue;
        // An empty wanted code passes every year; a title whose own year has no code can never
        // match a non-empty wanted code.
        if (!yearCodeWanted.empty() && yearCode(isSeries, t.year) != yearCodeWanted)
            continue;
        out.push_back(&t);
    }
    return true;
}

} // namespace pelizo::demo
