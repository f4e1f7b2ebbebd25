// When enabled (PELIZO_TIMINGS=1) the application prints, to stderr, how many
// milliseconds after process start a few milestones were reached.
#pragma once

#include <chrono>

namespace pelizo {

void markProcessStart();
void reportTiming(const char* milestone);
// How long a step took, measured by the caller.
void reportMicroseconds(const char* step, std::chrono::microseconds duration);
// Off until the settings turn it on.
void setTimingsEnabled(bool enabled);
bool timingsEnabled();

// The episode double-click. Until the next one, reportSinceEpisodeChosen
// prints the milliseconds since then, once for each milestone.
void markEpisodeChosen();
void reportSinceEpisodeChosen(const char* milestone);
// The player closed: what follows is no longer since a double-click.
void clearEpisodeChosen();
// A step of the engine's start: since the episode double-click when one is
// being played, else since process start (a start ahead of the player).
void reportEngineMilestone(const char* milestone);
// The process's peak resident memory so far.
void reportPeakMemory(const char* when);

} // namespace pelizo
