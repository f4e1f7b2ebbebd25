// Broken answers for the demo site: a listing, detail page or poster can be
// served truncated, as garbage, oversized or slowly, so that the application
// can be watched under each.
#pragma once

#include "demo/loopback_server.h"

#include <string>

namespace pelizo::demo {

enum class Fault {
    None,
    Truncated, // the headers promise the whole body; half of it comes, then the connection closes
    Garbage,   // 64 KiB of noise with a success status
    Huge,      // far more bytes than any client accepts (a picture: one that declares 40000 x 40000 pixels)
    Slow,      // the right answer, trickled out over the slow time
};

// "none", "truncated", "garbage", "huge", "slow"; false for any other name.
bool faultFromName(const std::string& name, Fault& fault);

struct FaultShape {
    int slowMs = 3000;                      // how long a slow answer takes in all
    size_t hugeBytes = 80u * 1024u * 1024u; // above the clients' limits
};

// `answer` broken the `fault` way; `picture` selects the picture form of Huge.
HttpResponse applyFault(HttpResponse answer, Fault fault, bool picture, const FaultShape& shape);

} // namespace pelizo::demo
