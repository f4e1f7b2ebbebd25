// A plain HTTP download of a whole resource, for posters.
#pragma once

#include "net/curl_transfer.h"

#include <string>

namespace pelizo {

// Posters: no byte for 30 s, or 60 s for the whole download, and it is given up.
constexpr TransferLimits kPosterLimits{30000, 60000};

// The bytes at `url` (code page 936 address), or empty on any failure, a
// non-success status or a body cut short.
std::string downloadBytes(const std::string& url, TransferLimits limits = kPosterLimits);

} // namespace pelizo
