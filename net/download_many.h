// Plain HTTP downloads of several resources at once, for a page of posters:
// one libcurl multi handle, a few transfers in flight, each result handed
// over as soon as it is complete.
#pragma once

#include "net/download.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace pelizo {

struct DownloadManyOptions {
    int maxInFlight = 6;
    long connectTimeoutMs = 30000;
    long idleTimeoutMs = 30000;        // no byte received for this long ends a transfer
    long totalTimeoutMs = 60000;       // no transfer runs longer, however slowly it trickles
    size_t maxBytes = kMaxPosterBytes; // a larger answer is a failure
};

// Downloads every address of `urls` (code page 936 addresses). For each one,
// `onDone(index, bytes)` runs on the calling thread once its transfer ends, in
// the order transfers finish: the bytes, or empty ones on any failure, a
// non-success status or an address that is not http(s). `cancelled` is asked
// between steps; once it answers true no further `onDone` runs and the call
// returns promptly.
void downloadMany(const std::vector<std::string>& urls, const std::function<void(size_t, std::string)>& onDone,
                  const std::function<bool()>& cancelled = {}, const DownloadManyOptions& options = {});

} // namespace pelizo
