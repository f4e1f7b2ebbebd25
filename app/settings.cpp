#include "app/settings.h"

#include "app/data_folder.h"

#include <cstdlib>

namespace pelizo {

Settings settingsFrom(const std::function<std::string(const char* variable)>& lookup)
{
    const auto value = [&lookup](const char* name, const std::string& fallback) {
        std::string given = lookup ? lookup(name) : std::string();
        return given.empty() ? fallback : given;
    };
    const std::string port = std::to_string(kDefaultDemoPort);
    Settings s;
    s.filmHost = value("PELIZO_FILM_HOST", "dianying.localhost:" + port);
    s.seriesHost = value("PELIZO_SERIES_HOST", "tv.localhost:" + port);
    s.searchHost = value("PELIZO_SEARCH_HOST", "so.localhost:" + port);
    s.configUrl = value("PELIZO_CONFIG_URL", "http://app.localhost:" + port + "/rz1.txt");
    s.parsePrefix = value("PELIZO_PARSE_PREFIX", "http://jx.localhost:" + port + "/jiexi/5.html?url=");
    s.downloadUrl = value("PELIZO_DOWNLOAD_URL", "http://app.localhost:" + port + "/download.html");
    s.link1Url = value("PELIZO_LINK1_URL", "http://pan.localhost:" + port + "/s/pelizo");
    s.link2Url = value("PELIZO_LINK2_URL", "http://lanzou.localhost:" + port + "/pelizo");
    s.timings = value("PELIZO_TIMINGS", "") == "1";
    s.engineFlags = value("QTWEBENGINE_CHROMIUM_FLAGS", "");
    const std::string accountHome = accountHomeFolder();
    s.dataFolder = dataFolderFrom(lookup, accountHome);
    s.historyFile = s.dataFolder + "/history.sqlite3";
    s.preferencesFile = configFolderFrom(lookup, accountHome, s.dataFolder) + "/pelizo.conf";
    return s;
}

Settings settingsFromEnvironment()
{
    return settingsFrom([](const char* name) {
        const char* given = std::getenv(name);
        return given ? std::string(given) : std::string();
    });
}

} // namespace pelizo
