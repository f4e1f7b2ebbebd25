/*
 * Bounds a line attempt before it is stored, reads one line's record from attempts given newest
 * first, ranks lines for the player to try, and takes the host out of an address. storableAttempt
 * uses the limits of history_store.h and line_record.h. lineOrder builds one sort key per line
 * from lineRecord. hostOf stands apart.
 */
#include "history/line_record.h"

#include "history/history_store.h"
#include "text/codepage.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <tuple>

namespace pelizo {
namespace {

// Steps by gbkCharLength, so a two-byte character of code page 936 counts once.
std::size_t characters(const std::string& text)
{
    std::size_t n = 0;
    for (std::size_t at = 0; at < text.size(); at += gbkCharLength(text, at))
        ++n;
    return n;
}

} // namespace

std::optional<LineAttempt> storableAttempt(LineAttempt a)
{
    // An outcome outside Played..VideoError, such as a stray number read from a file, means the
    // attempt is not kept.
    const bool knownOutcome = a.outcome >= LineOutcome::Played && a.outcome <= LineOutcome::VideoError;
    if (a.lineAddress.empty() || characters(a.lineAddress) > kMaxAddressCharacters || !knownOutcome || a.line < 0
        || a.line > kMaxRowNumber || a.at < 0)
        return std::nullopt;
    if (characters(a.catalogueHost) > kMaxHostCharacters)
        a.catalogueHost.clear();
    if (characters(a.episodeAddress) > kMaxAddressCharacters)
        a.episodeAddress.clear();
    // The first-frame time is kept only for a play, clamped to 0..600000; -5 becomes 0.
    a.firstFrameMs = a.outcome == LineOutcome::Played ? std::clamp(a.firstFrameMs, 0, kMaxFirstFrameMs) : 0;
    a.httpStatus = a.outcome == LineOutcome::HttpStatus && a.httpStatus >= 100 && a.httpStatus <= 999 ? a.httpStatus
                                                                                                      : 0;
    // plausibleTimes(0, length) clears a length that is negative, not finite, or a day or more.
    if (a.outcome != LineOutcome::Played || !plausibleTimes(0, a.clipSeconds))
        a.clipSeconds = 0;
    return a;
}

LineRecord lineRecord(const std::vector<LineAttempt>& attempts, const std::string& lineAddress)
{
    LineRecord record;
    bool playSeen = false;
    bool clipJudged = false;
    for (const LineAttempt& a : attempts) {
        if (a.lineAddress != lineAddress)
            continue;
        ++record.attempts;
        // Attempts come newest first, so the first match gives the newest outcome.
        if (!record.last)
            record.last = a.outcome;
        if (a.outcome != LineOutcome::Played) {
            // Failures count only until a play is met, so they are the newest failures back to the
            // last play.
            if (!playSeen)
                ++record.failuresInARow;
            continue;
        }
        if (!playSeen)
            record.firstFrameMs = a.firstFrameMs;
        playSeen = true;
        // Only the newest play that has both a known length and an episode address is judged.
        if (clipJudged || a.clipSeconds <= 0 || a.episodeAddress.empty())
            continue;
        // The episode's length, as far as any line has shown it.
        clipJudged = true;
        double longest = 0;
        for (const LineAttempt& other : attempts)
            if (other.outcome == LineOutcome::Played && other.episodeAddress == a.episodeAddress)
                longest = std::max(longest, other.clipSeconds);
        // The longest includes this play itself; 120 s against a longest of 1500 s is under 750 s,
        // so it counts as a trial clip.
        record.trialClip = a.clipSeconds < longest * kTrialClipShare;
    }
    return record;
}

std::vector<int> lineOrder(const std::vector<LineAttempt>& attempts, const std::vector<std::string>& lines)
{
    // (group, failures in a row, first frame): smaller goes first.
    std::vector<std::tuple<int, int, int>> keys;
    keys.reserve(lines.size());
    for (const std::string& line : lines) {
        const LineRecord r = lineRecord(attempts, line);
        // Played lines get group 0 and trial clips group 2, both ordered by first frame; 800 ms
        // goes before 1200 ms.
        if (!r.last)
            keys.emplace_back(1, 0, 0);
        else if (r.failuresInARow > 0)
            keys.emplace_back(3, r.failuresInARow, 0);
        else if (r.trialClip)
            keys.emplace_back(2, 0, r.firstFrameMs);
        else
            keys.emplace_back(0, 0, r.firstFrameMs);
    }
    std::vector<int> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so lines with equal keys keep their list order.
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return keys[a] < keys[b]; });
    return order;
}

std::string hostOf(const std::string& address)
{
    const std::size_t scheme = address.find("://");
    if (scheme == std::string::npos)
        return {};
    const std::size_t from = scheme + 3;
    std::size_t end = address.find_first_of("/?#", from);
    if (end == std::string::npos)
        end = address.size();
    std::string host = address.substr(from, end - from);
    if (const std::size_t at = host.rfind('@'); at != std::string::npos)
        host.erase(0, at + 1); // no credentials go into the record
    return host;
}

} // namespace pelizo
