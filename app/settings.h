// The implementer's settings: catalogue hosts, the configuration file's
// address, the built-in parse service and the download links. Compiled-in
// defaults point at the bundled demo site on loopback; each one can be
// overridden by its environment variable, and the five sources (app/sources.h)
// also by what the user saved in 设置, beneath the environment. The
// environment is read once, at start-up, and the value handed to whatever
// needs it.
#pragma once

#include "app/sources.h"
#include "scrape/catalogue_hosts.h"

#include <functional>
#include <string>

namespace pelizo {

struct Settings {
    std::string filmHost;    // PELIZO_FILM_HOST, host[:port]: detail addresses on it are films
    std::string seriesHost;  // PELIZO_SERIES_HOST, host[:port]: detail addresses on it are series
    std::string searchHost;  // PELIZO_SEARCH_HOST, host[:port]
    std::string configUrl;   // PELIZO_CONFIG_URL, full address of the configuration file
    std::string parsePrefix; // PELIZO_PARSE_PREFIX, the built-in parse service, ends in "/jiexi/5.html?url="
    std::string downloadUrl; // PELIZO_DOWNLOAD_URL, the download page
    std::string link1Url;    // PELIZO_LINK1_URL, target of the first download link
    std::string link2Url;    // PELIZO_LINK2_URL, target of the second download link
    bool timings = false;    // PELIZO_TIMINGS=1: milestones printed to stderr
    std::string engineFlags; // QTWEBENGINE_CHROMIUM_FLAGS, switches the user gives the browser engine
    std::string dataFolder;  // where the browser's profile goes (XDG_DATA_HOME, HOME; see data_folder.h)
    std::string historyFile; // the watch history, history.sqlite3 in the data folder
    // What the windows remember (skin, category, player size):
    // $XDG_CONFIG_HOME/pelizo/pelizo.conf, else ~/.config/pelizo/pelizo.conf,
    // else pelizo.conf in the data folder (see data_folder.h).
    std::string preferencesFile;
    // Where each of the five sources in force came from, by sourceIndex().
    std::array<SourceOrigin, kSourceCount> sourceOrigins{};
    // What pelizo.conf holds for each source, whether in force or not.
    SavedSources savedSources{};

    CatalogueHosts catalogueHosts() const { return {filmHost, seriesHost, searchHost}; }
    // The value in force of a source: filmHost, ..., parsePrefix.
    std::string& source(Source which);
    const std::string& source(Source which) const;
    SourceOrigin origin(Source which) const { return sourceOrigins[sourceIndex(which)]; }
};

// The port the demo site listens on when nothing else is said.
constexpr int kDefaultDemoPort = 18080;

// The compiled-in defaults, each replaced by `lookup(variable)` when that
// answers a non-empty text (a source so replaced has the origin
// Environment). Reads no file.
Settings settingsFrom(const std::function<std::string(const char* variable)>& lookup);

// Puts `saved` in force beneath the environment: each source the environment
// does not name takes its saved value when sourceRefusal() accepts that,
// else its default. `saved` becomes settings.savedSources.
void applySavedSources(Settings& settings, const SavedSources& saved);

// The settings as the process's environment gives them, with the sources
// saved in the preferences file beneath it (readSavedSources). The one place
// that reads the environment; call it before any worker starts.
Settings settingsFromEnvironment();

} // namespace pelizo
