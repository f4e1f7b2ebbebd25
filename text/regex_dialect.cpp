/*
 * Scans a pattern once from left to right and reports whether it holds a construct the dialect
 * refuses: "(*", a "(?" not followed by ":", "=" or "!", or a quantifier on a quantifier. Escaped
 * characters and bracket classes are stepped over unread, and after each a quantifier is allowed
 * again.
 */
#include "text/regex_dialect.h"

#include <cstddef>

namespace pelizo {
namespace {

bool isQuantifierChar(char c) { return c == '*' || c == '+' || c == '?'; }

// Length of a counted quantifier "{n}", "{n,}" or "{n,m}" at p[i], or 0
// when the brace is a plain character there.
size_t countedQuantifierLength(std::string_view p, size_t i)
{
    size_t j = i + 1;
    const size_t digitsFrom = j;
    while (j < p.size() && p[j] >= '0' && p[j] <= '9')
        ++j;
    if (j == digitsFrom)
        return 0;
    if (j < p.size() && p[j] == ',') {
        ++j;
        while (j < p.size() && p[j] >= '0' && p[j] <= '9')
            ++j;
    }
    // At least one digit is needed, so "{,3}" and "{}" are plain characters; "{2,5}" at i gives 5.
    return j < p.size() && p[j] == '}' ? j + 1 - i : 0;
}

} // namespace

bool dialectRejects(std::string_view p)
{
    enum { Plain, Quantified, Lazy } state = Plain;
    for (size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '\\') {
            ++i;
            state = Plain;
            continue;
        }
        if (c == '[') {
            for (++i; i < p.size() && p[i] != ']'; ++i)
                if (p[i] == '\\')
                    ++i;
            state = Plain;
            continue;
        }
        if (c == '(') {
            if (i + 1 < p.size() && p[i + 1] == '*')
                return true;
            if (i + 1 < p.size() && p[i + 1] == '?') {
                if (i + 2 >= p.size() || (p[i + 2] != ':' && p[i + 2] != '=' && p[i + 2] != '!'))
                    return true;
                // Stepping over "?:" keeps its "?" from being read as a quantifier.
                i += 2;
            }
            state = Plain;
            continue;
        }
        const size_t counted = c == '{' ? countedQuantifierLength(p, i) : 0;
        if (isQuantifierChar(c) || counted > 0) {
            if (state == Quantified && c == '?')
                state = Lazy;
            else if (state != Plain)
                return true;
            else
                state = Quantified;
            if (counted > 0)
                i += counted - 1;
            continue;
        }
        state = Plain;
    }
    return false;
}

} // namespace pelizo
