// A plain HTTP download of a whole resource, for posters.
#pragma once

#include "net/curl_transfer.h"

#include <cstddef>
#include <string>

namespace pelizo {

// Posters: no byte for 30 s, or 60 s for the whole download, and it is given up.
constexpr TransferLimits kPosterLimits{30000, 60000};

// No poster needs more (one of 2000 x 3000 pixels takes about 1 MB): a
// download stops there, and a picture this large is not decoded.
constexpr size_t kMaxPosterBytes = 4u * 1024u * 1024u;

// The bytes at `url` (code page 936 address), or empty on any failure, a
// non-success status, a body cut short or one beyond kMaxPosterBytes.
std::string downloadBytes(const std::string& url, TransferLimits limits = kPosterLimits);

} // namespace pelizo
