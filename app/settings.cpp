/*
 * Builds the program's Settings from environment variables with fixed defaults, then lets saved
 * preferences fill the sources the environment left unset. settingsFrom records, for each source,
 * whether the environment or a default gave it. applySavedSources reads that record so that
 * environment values stay above saved ones. settingsFromEnvironment runs the two in that order,
 * since the path of the preferences file comes from the first step.
 */
#include "app/settings.h"

#include "app/data_folder.h"

#include <cstdlib>

namespace pelizo {

Settings settingsFrom(const std::function<std::string(const char* variable)>& lookup)
{
    const auto value = [&lookup](const char* name, const std::string& fallback) {
        std::string given = lookup ? lookup(name) : std::string();
        // A variable that is set but empty counts as unset and takes the fallback.
        return given.empty() ? fallback : given;
    };
    const std::string port = std::to_string(kDefaultDemoPort);
    Settings s;
    for (const Source source : kSources) {
        const char* variable = sourceInfo(source).variable;
        const bool given = lookup && !lookup(variable).empty();
        s.source(source) = value(variable, sourceDefault(source));
        s.sourceOrigins[sourceIndex(source)] = given ? SourceOrigin::Environment : SourceOrigin::Default;
    }
    s.downloadUrl = value("PELIZO_DOWNLOAD_URL", "http://app.localhost:" + port + "/download.html");
    s.link1Url = value("PELIZO_LINK1_URL", "http://pan.localhost:" + port + "/s/pelizo");
    s.link2Url = value("PELIZO_LINK2_URL", "http://lanzou.localhost:" + port + "/pelizo");
    // Only the exact value "1" turns timings on.
    s.timings = value("PELIZO_TIMINGS", "") == "1";
    s.engineFlags = value("QTWEBENGINE_CHROMIUM_FLAGS", "");
    const std::string accountHome = accountHomeFolder();
    s.dataFolder = dataFolderFrom(lookup, accountHome);
    s.historyFile = s.dataFolder + "/history.sqlite3";
    s.preferencesFile = configFolderFrom(lookup, accountHome, s.dataFolder) + "/pelizo.conf";
    return s;
}

void applySavedSources(Settings& settings, const SavedSources& saved)
{
    settings.savedSources = saved;
    for (const Source source : kSources) {
        const size_t at = sourceIndex(source);
        if (settings.sourceOrigins[at] == SourceOrigin::Environment)
            continue;
        const std::string& value = saved[at];
        // A saved value is used only when it is non-empty and sourceRefusal finds nothing against
        // it. Otherwise the default comes back and the origin is recorded as Default.
        const bool usable = !value.empty() && sourceRefusal(source, value).empty();
        settings.source(source) = usable ? value : sourceDefault(source);
        settings.sourceOrigins[at] = usable ? SourceOrigin::Setting : SourceOrigin::Default;
    }
}

std::string& Settings::source(Source which)
{
    switch (which) {
    case Source::FilmHost:
        return filmHost;
    case Source::SeriesHost:
        return seriesHost;
    case Source::SearchHost:
        return searchHost;
    case Source::ConfigUrl:
        return configUrl;
    case Source::ParsePrefix:
        // ParsePrefix breaks out of the switch, so the return after it also serves any value
        // outside the listed enumerators.
        break;
    }
    return parsePrefix;
}

// The const overload reuses the other one through const_cast and only reads the reference it gets
// back.
const std::string& Settings::source(Source which) const { return const_cast<Settings*>(this)->source(which); }

Settings settingsFromEnvironment()
{
    Settings settings = settingsFrom([](const char* name) {
        const char* given = std::getenv(name);
        return given ? std::string(given) : std::string();
    });
    applySavedSources(settings, readSavedSources(settings.preferencesFile));
    return settings;
}

} // namespace pelizo
