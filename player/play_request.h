// What a player is opened with: the title, its episodes as the details page
// listed them, the episode to play, the lines (the parse interfaces) and the
// line to start on. The player keeps its own copy; nothing it needs is read
// from another window's controls.
#pragma once

#include "scrape/title_ref.h"

#include <string>
#include <vector>

namespace pelizo {

struct EpisodeRef {
    std::string label;   // "第1集", "正片": code page 936
    std::string address; // the episode's page on its platform; empty: nothing to play
};

struct PlayRequest {
    TitleRef title;
    int source = 0; // the source of the details page the episodes come from
    std::vector<EpisodeRef> episodes;
    int row = 0;                    // the episode to play, counting from 0
    std::vector<std::string> lines; // the parse interfaces, line 1 first
    int line = -1;                  // the line to start on, counting from 0; -1: the line memory's choice
    double resumeAt = 0;            // the second to go to once the video plays

    // The episode at `row`, or null.
    const EpisodeRef* episode(int at) const;
    // A row with an address: something the player can play.
    bool playable() const;
};

// The address a line loads for an episode: the line's prefix directly
// followed by the episode's address (the address alone for a line that does
// not exist).
std::string playAddress(const std::vector<std::string>& lines, int line, const std::string& episodeAddress);

} // namespace pelizo
