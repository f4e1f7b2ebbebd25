// What each line (parse interface) did when the player tried it: one attempt
// per page the player opened on it, kept in the history's file, and what the
// recent ones say of the line. A line is named by its address prefix, so a
// configuration that reorders its lines keeps each line's record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelizo {

enum class LineOutcome {
    Played = 0,     // the video's clock moved on
    Refused = 1,    // the page could not be reached (refused, unreachable, no such host)
    HttpStatus = 2, // the page came back with an error status
    NoVideo = 3,    // no moving video within the load time limit
    VideoError = 4, // the page's video reported an error
};

struct LineAttempt {
    std::string lineAddress;    // the line's prefix
    int line = 0;               // its place in the list then, from 0
    std::string catalogueHost;  // the host of the title's detail page
    std::string episodeAddress; // the episode's page on its platform
    std::int64_t at = 0;        // seconds since the epoch
    LineOutcome outcome = LineOutcome::Played;
    int firstFrameMs = 0;   // played: from the page's start to the moving video
    int httpStatus = 0;     // HttpStatus: the status
    double clipSeconds = 0; // played: the video's length; 0 unknown
};

// How many attempts are kept for each line, and for how many lines: the
// oldest go first.
inline constexpr int kAttemptsPerLine = 20;
inline constexpr int kMaxRecordedLines = 64;
// What an attempt's texts may hold, in characters; a longer line address is
// not kept, a longer host or episode address is dropped.
inline constexpr std::size_t kMaxHostCharacters = 255;
// The longest wait for a first frame worth writing down (ten minutes).
inline constexpr int kMaxFirstFrameMs = 600000;

// The attempt as the file may hold it (texts and numbers within bounds);
// nothing when it is not to be kept.
std::optional<LineAttempt> storableAttempt(LineAttempt attempt);

// A clip is a trial one when it is less than this share of the longest clip
// any line played of the same episode.
inline constexpr double kTrialClipShare = 0.5;

// What the recent attempts say of one line.
struct LineRecord {
    int attempts = 0;       // how many are kept
    int failuresInARow = 0; // the newest ones that failed, back to the last play
    int firstFrameMs = -1;  // the newest play's; -1 none kept
    bool trialClip = false; // the newest play with a known length was a trial clip
    std::optional<LineOutcome> last;
};

// The record of the line `lineAddress` in `attempts`, which come newest
// first (as the store gives them).
LineRecord lineRecord(const std::vector<LineAttempt>& attempts, const std::string& lineAddress);

// The order to try `lines` in: lines that played, fastest first, then lines
// never tried, then trial clips, then lines that failed, the fewer failures
// in a row first. Ties keep the list's order, so with nothing known it is
// the list's own order.
std::vector<int> lineOrder(const std::vector<LineAttempt>& attempts, const std::vector<std::string>& lines);

// The host of an address ("http://host:port/path" gives "host:port"); empty
// when there is none.
std::string hostOf(const std::string& address);

} // namespace pelizo
