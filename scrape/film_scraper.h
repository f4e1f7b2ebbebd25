// A film's detail page: the introduction block and the play block.
#pragma once

#include <string>
#include <vector>

namespace pelizo {

struct FilmDetail {
    std::string title;
    std::string score;
    std::string cast; // every name followed by "、"
    std::string director;
    std::string genre;
    std::string duration;
    std::string year;
    std::string region;
    std::string synopsis;
};

struct FilmSource {
    std::string name;
    std::string playUrl; // the film's page on that platform
};

// Fills `detail` from the page's introduction block; true when the block was
// found. `reason`, when given, is emptied, or receives hostilePageReason()
// when the page was refused as hostile (all fields empty and false then).
bool scrapeFilmInfo(const std::string& detailUrl, FilmDetail& detail, std::string* reason = nullptr);
// Replaces `sources` with the play block's links; returns their number.
// `reason` as above (no sources then).
int scrapeFilmSources(const std::string& detailUrl, std::vector<FilmSource>& sources, std::string* reason = nullptr);

bool parseFilmInfo(const std::string& page, FilmDetail& detail, std::string* reason = nullptr);
int parseFilmSources(const std::string& page, std::vector<FilmSource>& sources, std::string* reason = nullptr);

} // namespace pelizo
