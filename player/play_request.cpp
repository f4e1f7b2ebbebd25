/*
 * Looks up a request's episode with bounds checks, and composes a line's address by plain
 * concatenation of prefix and episode address.
 */
#include "player/play_request.h"

namespace pelizo {

const EpisodeRef* PlayRequest::episode(int at) const
{
    return at >= 0 && static_cast<size_t>(at) < episodes.size() ? &episodes[static_cast<size_t>(at)] : nullptr;
}

bool PlayRequest::playable() const
{
    const EpisodeRef* chosen = episode(row);
    return chosen && !chosen->address.empty();
}

std::string playAddress(const std::vector<std::string>& lines, int line, const std::string& episodeAddress)
{
    if (line < 0 || static_cast<size_t>(line) >= lines.size())
        return episodeAddress;
    // The prefix is not separated from the address, so a prefix must end where the episode address
    // can follow.
    return lines[static_cast<size_t>(line)] + episodeAddress;
}

} // namespace pelizo
