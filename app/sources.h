// The five addresses a user names in 设置 (the sources): the film, series and
// search hosts, the configuration file's address and the built-in parse
// service. Each comes from its environment variable, else from what the user
// saved in pelizo.conf (group [sources]), else from its compiled-in default.
// The window writes the file (widgets/preferences.h, through QSettings); this
// reads it without Qt, so that the program and pelizo-cli agree.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace pelizo {

enum class Source { FilmHost, SeriesHost, SearchHost, ConfigUrl, ParsePrefix };
constexpr std::size_t kSourceCount = 5;
constexpr std::array<Source, kSourceCount> kSources = {Source::FilmHost, Source::SeriesHost, Source::SearchHost,
                                                       Source::ConfigUrl, Source::ParsePrefix};

// Where the value in force came from. The environment wins over what was
// saved, and what was saved over the default.
enum class SourceOrigin { Default, Setting, Environment };

struct SourceInfo {
    const char* key;      // its key in the preferences file's [sources] group ("filmHost")
    const char* variable; // the environment variable that overrides it ("PELIZO_FILM_HOST")
    bool host;            // host[:port] without a scheme; else an http:// or https:// address
};

const SourceInfo& sourceInfo(Source source);
inline std::size_t sourceIndex(Source source) { return static_cast<std::size_t>(source); }

// The compiled-in default, which points at the demo site on loopback.
std::string sourceDefault(Source source);

// "default", "setting", "environment".
const char* originName(SourceOrigin origin);

// A value as the user typed it, blanks at both ends gone.
std::string trimSource(const std::string& value);

// A value as the user typed it as it is saved: trimmed, and a host in lower
// case (a title's detail address is told film or series by comparing it
// with the hosts, and the catalogue writes its hosts in lower case).
std::string normalSource(Source source, const std::string& value);

// Why `value` cannot be this source's, in words for the user (code page
// 936); "" when it can. A host is a name or an IPv4 or bracketed IPv6
// address with an optional port, nothing before or after it; an address is
// http:// or https:// on such a host, with an optional path, all of it
// printable ASCII without blanks. An empty value is refused too: it stands
// for "no value of the user's" and is never saved.
std::string sourceRefusal(Source source, const std::string& value);

// What the preferences file holds for each source, by sourceIndex(); "" where
// it holds nothing.
using SavedSources = std::array<std::string, kSourceCount>;

// The [sources] group of the preferences file as QSettings writes it (its
// quoting and escapes read back; a value QSettings would read as a list, or
// one that is not text, counts as nothing). A file that is missing,
// unreadable, larger than 1 MiB, not a regular file of this user's, or in a
// folder that is not this user's own (isPrivateFolder) gives nothing: the
// window writes no file there either, and would not read one planted there.
SavedSources readSavedSources(const std::string& file);

// The same over the file's text, for tests and the fuzz targets.
SavedSources parseSavedSources(const std::string& text);

} // namespace pelizo
