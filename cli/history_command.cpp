// pelizo-cli history [--clear]: the watch history as JSON, the most recent
// first, or erased.
#include "cli/commands.h"
#include "cli/json.h"
#include "history/history_store.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <iostream>

namespace pelizo::cli {
namespace {

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

} // namespace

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
    if (clear) {
        if (!HistoryStore::erase(file)) {
            std::cerr << "pelizo-cli: could not remove " << file << '\n';
            return 1;
        }
        std::cout << jsonObject({{"cleared", "true"}}) << '\n';
        return 0;
    }
    std::vector<HistoryEntry> rows;
    // Reading makes no file where there is none.
    if (QFile::exists(QFile::decodeName(QByteArray::fromStdString(file))))
        if (const auto store = HistoryStore::open(file))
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
