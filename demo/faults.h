// Broken answers for the demo site: a listing, detail page or poster can be
// served truncated, as garbage, oversized or slowly, so that the application
// can be watched under each.
#pragma once

#include "demo/loopback_server.h"

#include <cstdint>
#include <map>
#include <string>

namespace pelizo::demo {

enum class Fault {
    None,
    Truncated, // the headers promise the whole body; half of it comes, then the connection closes
    Garbage,   // 64 KiB of noise with a success status
    Huge,      // far more bytes than any client accepts (a picture: one that declares 40000 x 40000 pixels)
    Slow,      // the right answer, trickled out over the slow time
    Silent,    // nothing at all: the connection stays open and mute until the site stops
    Hostile,   // a picture built to hurt its decoder (see hostile_pictures.h); a page gets noise
};

// "none", "truncated", "garbage", "huge", "slow", "silent", "hostile"; false for
// any other name.
bool faultFromName(const std::string& name, Fault& fault);

struct FaultShape {
    int slowMs = 3000;                      // how long a slow answer takes in all
    size_t hugeBytes = 80u * 1024u * 1024u; // above the clients' limits
};

// `answer` broken the `fault` way; `picture` selects the picture form of Huge
// and Hostile, and `seed` which hostile picture.
HttpResponse applyFault(HttpResponse answer, Fault fault, bool picture, const FaultShape& shape, uint32_t seed = 0);

// How a parse service (a line) of the demo behaves.
enum class LineFault {
    Works,
    Refused,    // a 503 answer: the page fails to load
    Silent,     // no answer at all: the connection stays open and mute
    NoVideo,    // the page loads, but its video never starts
    VideoError, // the page loads, and its video's address answers 404: the element reports an error at once
    TrialClip,  // the page plays, but only the first seconds of the episode (demoTrialClip), as a trial clip
};

// "1=refused,2=silent,4=novideo,5=trialclip" (lines count from 1); false for anything
// else. An empty text sets no fault.
bool lineFaultsFromText(const std::string& text, std::map<int, LineFault>& faults);

} // namespace pelizo::demo
