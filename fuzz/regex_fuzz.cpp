// RegexObject: pattern, subject and replacement all from the input, every
// flag combination, and every read-back the scrapers use.
#include "text/regex_object.h"

#include "input_reader.h"
#include "walk_budget.h"

#include <cstdint>
#include <string>

using namespace pelizo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Layout: flags, pattern, replacement, subject.
    fuzzing::InputReader in(data, size);
    const uint8_t flags = in.byte();
    const std::string pattern = in.piece();
    std::string replacement = in.piece();
    const std::string subject = in.rest();
    // Every match of an empty pattern takes the replacement: a long one over a
    // long subject makes megabytes of text, all of it then converted back, and
    // such inputs come to fill the corpus. Kept to a quarter of a megabyte, the
    // replacement still reaches every group and escape form.
    constexpr size_t kMaxReplaced = 256 * 1024;
    if (replacement.size() * (subject.size() + 1) > kMaxReplaced)
        replacement.resize(kMaxReplaced / (subject.size() + 1));

    RegexObject regex;
    if (!regex.create(pattern, subject, flags & 1, flags & 2, flags & 4, flags & 8))
        return 0;
    (void)regex.patternText();
    const int count = regex.matchCount();
    const int groups = regex.subMatchCount();
    // A few matches and groups, plus the indexes just outside the lists.
    for (int n = 0; n <= count + 1 && n <= 8; ++n) {
        long position = 0;
        (void)regex.matchText(n, &position);
        for (int g = 0; g <= groups + 1 && g <= 4; ++g)
            (void)regex.subMatchText(n, g, &position);
    }
    (void)regex.matchText(count + 1);
    if (flags & 0x10) {
        const RegexObject copy = regex.copy();
        (void)copy.replace(replacement);
    } else {
        (void)regex.replace(replacement);
    }
    return 0;
}
