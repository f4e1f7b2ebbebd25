// The current fuzz input as every server's answer: the transport seam
// (net/testing/transport_seam.h) hands it to each connection a client opens, the
// first and those of followed redirects, over a local socket pair. libcurl
// parses it and the clients handle it as they would a server's bytes; no
// connection is made and no name is looked up.
#pragma once

#include "net/testing/transport_seam.h"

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

// Each exchange makes about two hundred allocations, mostly libcurl's; with
// AddressSanitizer's default quarantine of 256 MB every one of them lands
// on memory not touched for a long time, and page faults take a quarter of
// the time. A freed block still stays poisoned for 16 MB of later frees,
// which is many exchanges. ASAN_OPTIONS still overrides this. (This header
// is included by the one source file of each network target.)
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
