// The current fuzz input as every server's answer: the transport seam
// (net/transport_seam.h) hands it to each connection a client opens, the
// first and those of followed redirects, over a local socket pair. libcurl
// parses it and the clients handle it as they would a server's bytes; no
// connection is made and no name is looked up.
#pragma once

#include "net/transport_seam.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelizo::fuzzing {

// Far above libFuzzer's -max_len, which is a few KB unless a seed is
// larger: a longer input is not run at all.
constexpr size_t kMaxResponseBytes = 1024 * 1024;

// Makes the input the answer of every connection until the next call.
// False when the input is too long to run.
inline bool answerWith(const uint8_t* data, size_t size)
{
    static std::string answer;
    static const bool installed = [] {
        setTransportSeam([](const std::string&) { return answer; });
        return true;
    }();
    (void)installed;
    if (size > kMaxResponseBytes)
        return false;
    answer.assign(reinterpret_cast<const char*>(data), size);
    return true;
}

} // namespace pelizo::fuzzing
