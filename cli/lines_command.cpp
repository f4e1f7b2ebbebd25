// pelizo-cli lines: what the lines did when the player tried them, as JSON,
// one object per line address, from the history file; read as `history`
// reads it, changing nothing.
#include "cli/commands.h"
#include "cli/history_file.h"
#include "cli/json.h"
#include "history/line_record.h"

#include <QCoreApplication>
#include <iostream>
#include <map>

namespace pelizo::cli {
namespace {

const char* outcomeName(LineOutcome outcome)
{
    switch (outcome) {
    case LineOutcome::Played:
        return "played";
    case LineOutcome::Refused:
        return "refused";
    case LineOutcome::HttpStatus:
        return "httpStatus";
    case LineOutcome::NoVideo:
        return "noVideo";
    case LineOutcome::VideoError:
        return "videoError";
    }
    return "refused";
}

std::string encoded(const LineAttempt& a)
{
    return jsonObject({{"at", std::to_string(a.at)},
                       {"outcome", jsonString(outcomeName(a.outcome))},
                       {"line", std::to_string(a.line)},
                       {"catalogueHost", jsonText(a.catalogueHost)},
                       {"episodeAddress", jsonText(a.episodeAddress)},
                       {"firstFrameMs", a.outcome == LineOutcome::Played ? std::to_string(a.firstFrameMs) : "null"},
                       {"httpStatus", a.outcome == LineOutcome::HttpStatus ? std::to_string(a.httpStatus) : "null"},
                       {"clipSeconds", a.clipSeconds > 0 ? number(a.clipSeconds) : "null"}});
}

} // namespace

int linesCommand(const Settings& settings, const std::vector<std::string>& args)
{
    if (!args.empty())
        return 2;
    // Qt SQL finds its SQLite driver through the application object.
    int argc = 1;
    char name[] = "pelizo-cli";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);
    std::vector<LineAttempt> attempts;
    if (ownHistoryFolder(settings, "read"))
        if (const std::unique_ptr<HistoryStore> store = openHistoryToRead(settings))
            attempts = store->attempts();
    // Lines by their place in the list at their newest attempt, then by address.
    std::map<std::pair<int, std::string>, std::vector<const LineAttempt*>> lines;
    std::map<std::string, int> placeOf;
    for (const LineAttempt& a : attempts)
        placeOf.emplace(a.lineAddress, a.line); // the newest comes first
    for (const LineAttempt& a : attempts)
        lines[{placeOf[a.lineAddress], a.lineAddress}].push_back(&a);
    std::vector<std::string> out;
    for (const auto& [key, tried] : lines) {
        const LineRecord record = lineRecord(attempts, key.second);
        std::vector<std::string> each;
        for (const LineAttempt* a : tried)
            each.push_back(encoded(*a));
        out.push_back(
            jsonObject({{"lineAddress", jsonText(key.second)},
                        {"line", std::to_string(key.first)},
                        {"failuresInARow", std::to_string(record.failuresInARow)},
                        {"firstFrameMs", record.firstFrameMs >= 0 ? std::to_string(record.firstFrameMs) : "null"},
                        {"trialClip", record.trialClip ? "true" : "false"},
                        {"attempts", jsonArray(each)}}));
    }
    std::cout << jsonArray(out) << '\n';
    return out.empty() ? 1 : 0;
}

} // namespace pelizo::cli
