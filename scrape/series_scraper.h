// A series' detail page: the introduction block with its source tabs and
// one episode block per source.
#pragma once

#include <string>
#include <vector>

namespace pelizo {

struct SeriesDetail {
    std::string title;
    std::string episodeCount;
    std::string score;
    std::string cast; // names followed by "、", the line's last link left out
    std::string director;
    std::string genre;
    std::string year;
    std::string region;
    std::string synopsis;
};

struct SeriesSource {
    std::string name;                  // the tab's text reduced by keepNonAscii
    std::vector<std::string> episodes; // entry n is episode n's page address
};

bool scrapeSeriesInfo(const std::string& detailUrl, SeriesDetail& detail);
int scrapeSeriesSources(const std::string& detailUrl, std::vector<SeriesSource>& sources);

bool parseSeriesInfo(const std::string& page, SeriesDetail& detail);
int parseSeriesSources(const std::string& page, std::vector<SeriesSource>& sources);

// The same; `reason` is emptied, or set to hostilePageReason() when the page
// was refused as hostile (all fields empty and false, or no sources, then).
// The fetching forms also say why else nothing came: the client's status text
// when the page did not come whole, or (info only) unrecognisedPageReason().
bool scrapeSeriesInfo(const std::string& detailUrl, SeriesDetail& detail, std::string& reason);
int scrapeSeriesSources(const std::string& detailUrl, std::vector<SeriesSource>& sources, std::string& reason);
bool parseSeriesInfo(const std::string& page, SeriesDetail& detail, std::string& reason);
int parseSeriesSources(const std::string& page, std::vector<SeriesSource>& sources, std::string& reason);

// Every character outside 0x20..0x7F, in order.
std::string keepNonAscii(const std::string& text);

} // namespace pelizo
