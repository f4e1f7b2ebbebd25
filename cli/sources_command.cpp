/*
 * Reports each source's effective value, where it came from, its environment variable, its default
 * and the value saved in the preferences file, keyed by the source's key. With --test it also runs
 * the listing, search and details checks against the catalogue hosts and adds an ok flag and a
 * line of words for each one.
 */
#include "app/source_check.h"
#include "app/sources.h"
#include "cli/commands.h"
#include "cli/json.h"
#include "text/codepage.h"

#include <iostream>
#include <utility>

namespace pelizo::cli {
namespace {

constexpr int kFound = 0;
constexpr int kEmpty = 1;
constexpr int kBadArguments = 2;

std::string checkJson(SourceCheckStep step, const SourceCheck& check)
{
    return jsonObject({{"ok", check.ok ? "true" : "false"}, {"words", jsonText(checkLine(step, check))}});
}

} // namespace

int sourcesCommand(const Settings& settings, const std::vector<std::string>& args)
{
    // Any argument other than a lone --test is bad, so a second argument after --test fails too.
    const bool test = args.size() == 1 && args[0] == "--test";
    if (!args.empty() && !test)
        return kBadArguments;
    std::vector<std::pair<std::string, std::string>> sources;
    for (const Source source : kSources) {
        const SourceInfo& info = sourceInfo(source);
        // savedSources is indexed by sourceIndex; an empty entry means nothing is saved, and no
        // refusal is looked up for it.
        const std::string& saved = settings.savedSources[sourceIndex(source)];
        std::vector<std::pair<std::string, std::string>> members = {
            {"value", jsonText(settings.source(source))},
            {"origin", jsonString(originName(settings.origin(source)))},
            {"variable", jsonString(info.variable)},
            {"default", jsonText(sourceDefault(source))},
            {"saved", jsonText(saved)},
        };
        // A value in the file that is not put in force says why.
        if (const std::string refusal = saved.empty() ? std::string() : sourceRefusal(source, saved); !refusal.empty())
            members.emplace_back("refused", jsonText(refusal));
        sources.emplace_back(info.key, jsonObject(members));
    }
    std::vector<std::pair<std::string, std::string>> answer = {
        {"file", jsonString(settings.preferencesFile)},
        {"sources", jsonObject(sources)},
    };
    bool allWell = true;
    if (test) {
        const SourceChecks checks = checkSources(settings.catalogueHosts());
        // The exit code is 1 as soon as any of the three checks fails; without --test the command
        // always exits with 0.
        allWell = checks.listing.ok && checks.search.ok && checks.details.ok;
        answer.emplace_back("test", jsonObject({{"listing", checkJson(SourceCheckStep::Listing, checks.listing)},
                                                {"search", checkJson(SourceCheckStep::Search, checks.search)},
                                                {"details", checkJson(SourceCheckStep::Details, checks.details)}}));
    }
    std::cout << jsonObject(answer) << '\n';
    return allWell ? kFound : kEmpty;
}

} // namespace pelizo::cli
