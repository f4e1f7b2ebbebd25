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
// found.
bool scrapeFilmInfo(const std::string& detailUrl, FilmDetail& detail);
// Replaces `sources` with the play block's links; returns their number.
int scrapeFilmSources(const std::string& detailUrl, std::vector<FilmSource>& sources);

bool parseFilmInfo(const std::string& page, FilmDetail& detail);
int parseFilmSources(const std::string& page, std::vector<FilmSource>& sources);

// The same; `reason` is emptied, or set to hostilePageReason() when the page
// was refused as hostile (all fields empty and false, or no sources, then).
// The fetching forms also say why else nothing came: the client's status text
// when the page did not come whole, or (info only) unrecognisedPageReason().
bool scrapeFilmInfo(const std::string& detailUrl, FilmDetail& detail, std::string& reason);
int scrapeFilmSources(const std::string& detailUrl, std::vector<FilmSource>& sources, std::string& reason);
bool parseFilmInfo(const std::string& page, FilmDetail& detail, std::string& reason);
int parseFilmSources(const std::string& page, std::vector<FilmSource>& sources, std::string& reason);

} // namespace pelizo
