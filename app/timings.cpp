/*
 * Prints timing milestones to stderr when they are enabled: times since process start, times since
 * the last episode double-click, step durations and peak memory. An atomic flag gates all of the
 * output. The episode clock, its pending flag and the set of milestones already reported are plain
 * globals, meant for the UI thread. markEpisodeChosen starts the episode clock and empties the
 * set, each milestone then prints at most once until the next choice, and clearEpisodeChosen stops
 * the clock.
 */
#include "app/timings.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include <sys/resource.h>

namespace pelizo {
namespace {

std::chrono::steady_clock::time_point gEpisodeChosen;
bool gEpisodePending = false;
// What was reported since the double-click (UI thread only).
std::set<std::string>& reportedSinceChoice()
{
    static std::set<std::string> reported;
    return reported;
}
std::atomic<bool> gEnabled{false};

std::chrono::steady_clock::time_point& processStart()
{
    // The start is first set when this is first called; markProcessStart resets it, so calling
    // that early fixes zero at start-up.
    static auto start = std::chrono::steady_clock::now();
    return start;
}

} // namespace

void markProcessStart() { processStart() = std::chrono::steady_clock::now(); }

void setTimingsEnabled(bool enabled) { gEnabled = enabled; }

bool timingsEnabled() { return gEnabled; }

void reportTiming(const char* milestone)
{
    if (!timingsEnabled())
        return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()
                                                                          - processStart())
                        .count();
    std::fprintf(stderr, "pelizo timing: %s after %lld ms\n", milestone, static_cast<long long>(ms));
}

void reportMicroseconds(const char* step, std::chrono::microseconds duration)
{
    if (timingsEnabled())
        std::fprintf(stderr, "pelizo timing: %s took %lld us\n", step, static_cast<long long>(duration.count()));
}

void markEpisodeChosen()
{
    gEpisodeChosen = std::chrono::steady_clock::now();
    gEpisodePending = true;
    reportedSinceChoice().clear();
}

void clearEpisodeChosen() { gEpisodePending = false; }

void reportSinceEpisodeChosen(const char* milestone)
{
    // insert reports false for a name already in the set, so each milestone prints at most once
    // per double-click.
    if (!gEpisodePending || !timingsEnabled() || !reportedSinceChoice().insert(milestone).second)
        return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()
                                                                          - gEpisodeChosen)
                        .count();
    std::fprintf(stderr, "pelizo timing: %s %lld ms after the episode double-click\n", milestone,
                 static_cast<long long>(ms));
}

void reportEngineMilestone(const char* milestone)
{
    // While an episode is pending, engine milestones are timed from the double-click; otherwise
    // they are timed from process start.
    if (gEpisodePending)
        reportSinceEpisodeChosen(milestone);
    else
        reportTiming(milestone);
}

void reportPeakMemory(const char* when)
{
    if (!timingsEnabled())
        return;
    rusage usage{};
    // Peak resident size of this process; on Linux, getrusage gives ru_maxrss in kilobytes.
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "pelizo timing: peak memory %ld KiB %s\n", usage.ru_maxrss, when);
}

} // namespace pelizo
