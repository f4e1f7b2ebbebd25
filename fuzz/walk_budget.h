// The regex walk budget for the targets that run the scrapers' patterns.
//
// The program's budget is sized for pages of real size: 16 million steps plus
// 128 a byte before a walk is cut. The fuzzer soon finds inputs that run into
// the cut, and each of those then spends the whole base, which keeps a target
// at a few hundred inputs a second. A base of 64 K steps reaches the same cut
// on inputs of a few KB at a small part of the cost; the per-byte allowance
// stays, so what the scrapers do on a well-formed page is unchanged.
#pragma once

#include "text/regex_object.h"

namespace pelizo::fuzzing {

inline const bool kFuzzWalkBudgetSet = [] {
    RegexObject::setWalkBudget({1u << 16, RegexObject::defaultWalkBudget().stepsPerByte});
    return true;
}();

} // namespace pelizo::fuzzing
