// pelizo-cli history [--clear]: the watch history as JSON, the most recent
// first, or erased; and the history file's reading for the other commands. Listing only reads: the file is neither
// made, moved nor written, whatever state it is in.
#include "app/data_folder.h"
#include "cli/commands.h"
#include "cli/history_file.h"
#include "cli/json.h"
#include "history/history_store.h"

#include <QCoreApplication>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sys/stat.h>

namespace pelizo::cli {
namespace {

const char* why(HistoryStore::Fault fault)
{
    switch (fault) {
    case HistoryStore::Fault::Damaged:
        return "it is damaged";
    case HistoryStore::Fault::Locked:
        return "another program holds it";
    case HistoryStore::Fault::ReadOnly:
    case HistoryStore::Fault::Full:
    case HistoryStore::Fault::Failed:
    case HistoryStore::Fault::Refused:
    case HistoryStore::Fault::None:
        break;
    }
    return "it cannot be opened";
}

} // namespace

std::string number(double value)
{
    if (!std::isfinite(value))
        return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

bool ownHistoryFolder(const Settings& settings, const char* notDone)
{
    // A folder that is not this user's own (a link planted in its place,
    // another user's) holds nothing of this user's: neither read nor cleared.
    const std::string folder = folderOf(settings.historyFile);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0 && !isPrivateFolder(folder)) {
        std::cerr << "pelizo-cli: " << folder << " is not a folder of this user's own; the history there is not "
                  << notDone << '\n';
        return false;
    }
    return true;
}

std::unique_ptr<HistoryStore> openHistoryToRead(const Settings& settings)
{
    const std::string& file = settings.historyFile;
    struct stat info {};
    HistoryStore::Opening opening = HistoryStore::open(file, HistoryStore::Access::ReadOnly);
    if (!opening.store && ::lstat(file.c_str(), &info) == 0)
        std::cerr << "pelizo-cli: " << file << " is not read: " << why(opening.fault) << '\n';
    return std::move(opening.store);
}

int historyCommand(const Settings& settings, const std::vector<std::string>& args)
{
    const bool clear = args.size() == 1 && args[0] == "--clear";
    if (!args.empty() && !clear)
        return 2;
    // Qt SQL finds its SQLite driver through the application object.
    int argc = 1;
    char name[] = "pelizo-cli";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);
    const std::string file = settings.historyFile;
    if (!ownHistoryFolder(settings, clear ? "removed" : "read")) {
        if (!clear)
            std::cout << "[]\n";
        return 1;
    }
    if (clear) {
        if (!HistoryStore::erase(file)) {
            std::cerr << "pelizo-cli: could not remove " << file << '\n';
            return 1;
        }
        std::cout << jsonObject({{"cleared", "true"}}) << '\n';
        return 0;
    }
    std::vector<HistoryEntry> rows;
    if (const std::unique_ptr<HistoryStore> store = openHistoryToRead(settings))
        rows = store->recent(1 << 30);
    std::vector<std::string> encoded;
    encoded.reserve(rows.size());
    for (const HistoryEntry& e : rows)
        encoded.push_back(jsonObject({{"detailUrl", jsonText(e.detailUrl)},
                                      {"title", jsonText(e.title)},
                                      {"posterUrl", jsonText(e.posterUrl)},
                                      {"category", std::to_string(e.category)},
                                      {"source", std::to_string(e.source)},
                                      {"episode", std::to_string(e.episode)},
                                      {"episodeLabel", jsonText(e.episodeLabel)},
                                      {"line", std::to_string(e.line)},
                                      {"position", number(e.position)},
                                      {"duration", number(e.duration)},
                                      {"watchedAt", std::to_string(e.watchedAt)}}));
    std::cout << jsonArray(encoded) << '\n';
    return rows.empty() ? 1 : 0;
}

} // namespace pelizo::cli
