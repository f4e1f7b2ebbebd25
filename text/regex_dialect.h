#pragma once

#include <string_view>

namespace pelizo {

// Constructs that PCRE2 takes but the script-engine dialect rejects as
// syntax errors: groups other than (?: (?= (?!, which there means inline
// options, lookbehind, named or atomic groups, callouts; "(*" verbs; and a
// quantifier on a quantifier (PCRE2's possessive "a++", "a*+"), which the
// dialect reports as nothing to repeat. An unbalanced parenthesis is left to
// the compiler, which rejects the pattern as it stands.
bool dialectRejects(std::string_view pattern);

} // namespace pelizo
