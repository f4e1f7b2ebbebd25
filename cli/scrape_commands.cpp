/*
 * Backs the listing, search, film and series commands. Each one checks its arguments and calls a
 * scraper with either the settings' catalogue hosts or the given URL. It prints any refusal reason
 * on stderr and one JSON value on stdout. Exit codes are 0 when something was found, 1 when
 * nothing was, and 2 for bad arguments, which the caller answers with the usage text. Scraped
 * fields are code-page-936 text and go through jsonText; nested pieces are encoded first and then
 * passed on as raw JSON.
 */
#include "cli/commands.h"

#include "cli/json.h"
#include "scrape/film_scraper.h"
#include "scrape/listing_scraper.h"
#include "scrape/search_scraper.h"
#include "scrape/series_scraper.h"
#include "text/codepage.h"

#include <iostream>

namespace pelizo::cli {
namespace {

constexpr int kFound = 0;
constexpr int kEmpty = 1;
constexpr int kBadArguments = 2;

// Only plain digits are accepted, and at most nine of them, so std::stoi cannot overflow:
// 999999999 fits in an int. A sign, a space or an empty string is refused. On refusal, value keeps
// whatever it held before.
bool parseNumber(const std::string& text, int& value)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoi(text);
    return true;
}

// Prints a detail command's answer; something found unless both parts are empty.
int printDetail(bool found, const std::string& detail, const std::vector<std::string>& sources)
{
    // detail arrives as encoded JSON and is inserted as it stands; sources holds encoded objects.
    std::cout << jsonObject({{"found", found ? "true" : "false"}, {"detail", detail}, {"sources", jsonArray(sources)}})
              << '\n';
    // For example, a page whose info was not found but which yields two sources still exits with
    // 0.
    return (found || !sources.empty()) ? kFound : kEmpty;
}

// A page refused as hostile comes back empty; say why on stderr.
void printReason(const std::string& reason)
{
    // An empty reason prints nothing, not even a blank line.
    if (!reason.empty())
        std::cerr << gbkToUtf8(reason) << '\n';
}

// This encodes each string with jsonText into a JSON array; the series command uses it for episode
// lists.
std::string texts(const std::vector<std::string>& values)
{
    std::vector<std::string> encoded;
    encoded.reserve(values.size());
    for (const auto& v : values)
        encoded.push_back(jsonText(v));
    return jsonArray(encoded);
}

} // namespace

int listingCommand(const Settings& settings, const std::vector<std::string>& args)
{
    int category = 0;
    int page = 1;
    std::string type, year;
    // Arguments are read as name and value pairs, so an odd count fails with 2. A repeated name
    // keeps its last value.
    for (size_t i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return kBadArguments;
        const std::string& name = args[i];
        const std::string& value = args[i + 1];
        if (name == "--category") {
            if (!parseNumber(value, category))
                return kBadArguments;
        } else if (name == "--type") {
            type = value;
        } else if (name == "--year") {
            year = value;
        } else if (name == "--page") {
            if (!parseNumber(value, page) || page < 1)
                return kBadArguments;
        } else {
            return kBadArguments;
        }
    }
    // A category is required: left at 0, or set to anything other than 1 or 2, it fails.
    if (category != 1 && category != 2)
        return kBadArguments;
    std::vector<ListingItem> items;
    std::string reason;
    // pageCount is printed even when no items came back. The exit code depends only on whether
    // items is empty.
    const int pageCount = fetchListingPage(settings.catalogueHosts(), category, type, year, page, items, reason);
    printReason(reason);
    std::vector<std::string> encoded;
    encoded.reserve(items.size());
    for (const auto& item : items)
        encoded.push_back(jsonObject({{"title", jsonText(item.title)},
                                      {"detailUrl", jsonText(item.detailUrl)},
                                      {"posterUrl", jsonText(item.posterUrl)}}));
    std::cout << jsonObject({{"pageCount", std::to_string(pageCount)}, {"items", jsonArray(encoded)}}) << '\n';
    return items.empty() ? kEmpty : kFound;
}

int searchCommand(const Settings& settings, const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return kBadArguments;
    std::vector<SearchResult> results;
    std::string reason;
    searchTitles(settings.catalogueHosts(), args[0], results, reason);
    printReason(reason);
    std::vector<std::string> encoded;
    encoded.reserve(results.size());
    for (const auto& r : results)
        encoded.push_back(jsonObject({{"title", jsonText(r.title)},
                                      {"kind", jsonText(r.kind)},
                                      {"detailUrl", jsonText(r.detailUrl)},
                                      {"posterUrl", jsonText(r.posterUrl)}}));
    std::cout << jsonArray(encoded) << '\n';
    return results.empty() ? kEmpty : kFound;
}

int filmCommand(const Settings&, const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return kBadArguments;
    FilmDetail d;
    std::string infoReason, sourcesReason;
    // The sources are scraped even when the info part failed, so a page with sources alone still
    // counts as found.
    const bool found = scrapeFilmInfo(args[0], d, infoReason);
    std::vector<FilmSource> sources;
    scrapeFilmSources(args[0], sources, sourcesReason);
    // Only one reason is printed; the info reason wins over the sources reason.
    printReason(infoReason.empty() ? sourcesReason : infoReason);
    std::vector<std::string> encoded;
    encoded.reserve(sources.size());
    for (const auto& s : sources)
        encoded.push_back(jsonObject({{"name", jsonText(s.name)}, {"playUrl", jsonText(s.playUrl)}}));
    const std::string detail = jsonObject({{"title", jsonText(d.title)},
                                           {"score", jsonText(d.score)},
                                           {"cast", jsonText(d.cast)},
                                           {"director", jsonText(d.director)},
                                           {"genre", jsonText(d.genre)},
                                           {"duration", jsonText(d.duration)},
                                           {"year", jsonText(d.year)},
                                           {"region", jsonText(d.region)},
                                           {"synopsis", jsonText(d.synopsis)}});
    return printDetail(found, detail, encoded);
}

int seriesCommand(const Settings&, const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return kBadArguments;
    SeriesDetail d;
    std::string infoReason, sourcesReason;
    // This follows the same order as filmCommand: info first, then sources whatever the result,
    // then a single reason.
    const bool found = scrapeSeriesInfo(args[0], d, infoReason);
    std::vector<SeriesSource> sources;
    scrapeSeriesSources(args[0], sources, sourcesReason);
    printReason(infoReason.empty() ? sourcesReason : infoReason);
    std::vector<std::string> encoded;
    encoded.reserve(sources.size());
    for (const auto& s : sources)
        encoded.push_back(jsonObject({{"name", jsonText(s.name)}, {"episodes", texts(s.episodes)}}));
    const std::string detail = jsonObject({{"title", jsonText(d.title)},
                                           {"episodeCount", jsonText(d.episodeCount)},
                                           {"score", jsonText(d.score)},
                                           {"cast", jsonText(d.cast)},
                                           {"director", jsonText(d.director)},
                                           {"genre", jsonText(d.genre)},
                                           {"year", jsonText(d.year)},
                                           {"region", jsonText(d.region)},
                                           {"synopsis", jsonText(d.synopsis)}});
    return printDetail(found, detail, encoded);
}

} // namespace pelizo::cli
