// The "skinhost.dll" routines for the natively compiled engine: they record
// what the engine hands over.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pelizo::testing {

struct HostRecord {
    int begins = 0;
    int commits = 0;
    std::vector<std::pair<uint32_t, uint32_t>> colours;
    std::string style;
    unsigned commitResult = 1; // what Commit answers
};

HostRecord& hostRecord();

} // namespace pelizo::testing
