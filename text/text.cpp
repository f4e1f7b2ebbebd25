#include "text/text.h"

#include "text/codepage.h"
#include "text/gbk_literal.h"

#include <algorithm>
#include <cstring>

namespace pelizo {
namespace {

constexpr size_t npos = std::string_view::npos;

char foldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool isHigh(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Compares the needle with the text at `at`, character by character: bytes of
// a double-byte character compare exactly, ASCII bytes may fold case.
bool matchesAt(std::string_view text, size_t at, std::string_view needle, bool ignoreCase)
{
    if (at + needle.size() > text.size())
        return false;
    if (!ignoreCase)
        return text.compare(at, needle.size(), needle) == 0;
    for (size_t i = 0; i < needle.size();) {
        if (isHigh(needle[i])) {
            const size_t n = gbkCharLength(needle, i);
            if (text.compare(at + i, n, needle.substr(i, n)) != 0)
                return false;
            i += n;
        } else {
            if (foldAscii(text[at + i]) != foldAscii(needle[i]))
                return false;
            ++i;
        }
    }
    return true;
}

// Answers whether a position is a character boundary without walking the
// text from its start. The byte after an ASCII byte always begins a character
// (an ASCII byte ends one, whether it stands alone or is a second byte), and
// within a run of bytes of 0x80 or above characters pair up from the run's
// start. So a candidate is checked by walking back to the last ASCII byte.
// The walk is remembered as a span [runStart, runEnd] in which only the
// parity counts, so that candidates met in order, forwards or backwards,
// never walk over the same bytes twice.
class Boundaries {
public:
    explicit Boundaries(std::string_view text) : text_(text) {}

    bool isBoundary(size_t p)
    {
        if (p < runStart_) {
            size_t q = p;
            while (q > 0 && isHigh(text_[q - 1]))
                --q;
            runStart_ = q;
            runEnd_ = p;
        } else if (p > runEnd_) {
            size_t q = p;
            while (q > runEnd_ && isHigh(text_[q - 1]))
                --q;
            if (q != runEnd_)
                runStart_ = q; // an ASCII byte at q-1: a new run starts at q
            runEnd_ = p;
        }
        // Every byte of [runStart_, p) is a high byte and runStart_ a boundary.
        return (p - runStart_) % 2 == 0;
    }

private:
    std::string_view text_;
    size_t runStart_ = 0; // a boundary
    size_t runEnd_ = 0;   // bytes of [runStart_, runEnd_) are all 0x80 or above
};

bool hasAsciiLetter(std::string_view s)
{
    for (char c : s)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            return true;
    return false;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool foldedBytesEqual(std::string_view text, size_t at, std::string_view needle)
{
    for (size_t k = 0; k < needle.size(); ++k)
        if (foldAscii(text[at + k]) != foldAscii(needle[k]))
            return false;
    return true;
}

// Next index at or after `from` whose bytes equal the needle's, ASCII letters
// folded; a cheap filter before matchesAt. The scan jumps with memchr to the
// needle's first byte that is no letter (markers nearly always have one:
// "<", "=", a quote), or to either case of its first letter.
size_t nextFoldedCandidate(std::string_view text, std::string_view needle, size_t from)
{
    const size_t last = text.size() - needle.size(); // the caller made sure the needle fits
    size_t anchor = 0;
    while (anchor < needle.size() && isAsciiLetter(needle[anchor]))
        ++anchor;
    const char* const base = text.data();
    if (anchor < needle.size()) {
        for (size_t i = from; i <= last;) {
            const void* hit = std::memchr(base + i + anchor, needle[anchor], last - i + 1);
            if (!hit)
                return npos;
            const size_t candidate = static_cast<size_t>(static_cast<const char*>(hit) - base) - anchor;
            if (foldedBytesEqual(text, candidate, needle))
                return candidate;
            i = candidate + 1;
        }
        return npos;
    }
    const char lower = static_cast<char>(needle[0] | 0x20);
    const char upper = static_cast<char>(lower - 0x20);
    for (size_t i = from; i <= last;) {
        const auto* a = static_cast<const char*>(std::memchr(base + i, lower, last - i + 1));
        const auto* b = static_cast<const char*>(std::memchr(base + i, upper, (a ? a - base - i : last - i + 1)));
        const char* hit = b ? b : a;
        if (!hit)
            return npos;
        const size_t candidate = static_cast<size_t>(hit - base);
        if (foldedBytesEqual(text, candidate, needle))
            return candidate;
        i = candidate + 1;
    }
    return npos;
}

size_t nextCandidate(std::string_view text, std::string_view needle, size_t from, bool folded)
{
    if (from + needle.size() > text.size())
        return npos;
    if (folded)
        return nextFoldedCandidate(text, needle, from);
    const void* hit = memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - text.data()) : npos;
}

// Last index at or before `at` whose bytes equal the needle's (ASCII letters
// folded when asked); the needle fits there.
size_t previousCandidate(std::string_view text, std::string_view needle, size_t at, bool folded)
{
    const char first = folded ? foldAscii(needle[0]) : needle[0];
    for (size_t i = at + 1; i-- > 0;) {
        if (folded ? foldAscii(text[i]) == first && foldedBytesEqual(text, i, needle)
                   : text[i] == first && text.compare(i, needle.size(), needle) == 0)
            return i;
    }
    return npos;
}

// First occurrence at a character boundary at index `from` or later.
size_t findForward(std::string_view text, std::string_view needle, size_t from, bool ignoreCase, Boundaries& b)
{
    if (needle.empty())
        return from < text.size() ? from : npos;
    const bool folded = ignoreCase && hasAsciiLetter(needle);
    for (size_t at = from;;) {
        const size_t candidate = nextCandidate(text, needle, at, folded);
        if (candidate == npos)
            return npos;
        if (b.isBoundary(candidate) && (!folded || matchesAt(text, candidate, needle, true)))
            return candidate;
        at = candidate + 1;
    }
}

// Last occurrence at a character boundary lying wholly within text[0, limit).
size_t findBackward(std::string_view text, std::string_view needle, size_t limit, bool ignoreCase, Boundaries& b)
{
    if (needle.size() > limit)
        return npos;
    if (needle.empty())
        return limit == text.size() || b.isBoundary(limit) ? limit : limit - 1;
    const bool folded = ignoreCase && hasAsciiLetter(needle);
    size_t at = limit - needle.size();
    for (;;) {
        const size_t candidate = previousCandidate(text, needle, at, folded);
        if (candidate == npos)
            return npos;
        if (b.isBoundary(candidate) && (!folded || matchesAt(text, candidate, needle, true)))
            return candidate;
        if (candidate == 0)
            return npos;
        at = candidate - 1;
    }
}

long toPosition(size_t index) { return index == npos ? -1 : static_cast<long>(index) + 1; }

size_t toIndex(long start) { return start <= 1 ? 0 : static_cast<size_t>(start - 1); }

bool isBlankAt(std::string_view text, size_t i, size_t* length)
{
    if (text[i] == ' ') {
        *length = 1;
        return true;
    }
    if (i + 1 < text.size() && static_cast<unsigned char>(text[i]) == 0xA1
        && static_cast<unsigned char>(text[i + 1]) == 0xA1) {
        *length = 2;
        return true;
    }
    return false;
}

std::string withQuotes(std::string marker)
{
    if (marker.find('#') == std::string::npos)
        return marker;
    return replaceText(marker, u8"#引号"_gbk, "\"", 1, -1, true);
}

} // namespace

long findText(std::string_view text, std::string_view needle, long start, bool ignoreCase)
{
    const size_t from = toIndex(start);
    if (from >= text.size())
        return -1;
    if (needle.empty())
        return 1; // as the original primitive answers, whatever the start
    Boundaries boundaries(text);
    return toPosition(findForward(text, needle, from, ignoreCase, boundaries));
}

long findTextBackwards(std::string_view text, std::string_view needle, std::optional<long> start, bool ignoreCase)
{
    const long s = start ? *start : static_cast<long>(text.size()) + 1;
    if (s <= 1)
        return -1;
    const size_t limit = std::min(text.size(), static_cast<size_t>(s - 1));
    Boundaries boundaries(text);
    return toPosition(findBackward(text, needle, limit, ignoreCase, boundaries));
}

std::string midText(std::string_view text, long start, long count)
{
    if (start < 1 || static_cast<size_t>(start) > text.size() || count <= 0)
        return {};
    return std::string(text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count)));
}

std::string trimBlanks(std::string_view text)
{
    size_t begin = 0;
    size_t length = 0;
    while (begin < text.size() && isBlankAt(text, begin, &length))
        begin += length;
    // From the end, a blank is taken only where it stands as a character of
    // its own: a space may be a second byte, A1 A1 may straddle two.
    Boundaries boundaries(text);
    size_t end = text.size();
    while (end > begin) {
        if (text[end - 1] == ' ' && boundaries.isBoundary(end - 1)) {
            end -= 1;
        } else if (end - begin >= 2 && static_cast<unsigned char>(text[end - 1]) == 0xA1
                   && static_cast<unsigned char>(text[end - 2]) == 0xA1 && boundaries.isBoundary(end - 2)) {
            end -= 2;
        } else {
            break;
        }
    }
    return std::string(text.substr(begin, end - begin));
}

std::string replaceText(std::string_view text, std::string_view find, std::string_view replacement, long start,
                        long count, bool caseSensitive)
{
    if (text.empty() || find.empty())
        return std::string(text);
    const size_t from = std::min(text.size(), toIndex(start));
    std::string out(text.substr(0, from));
    Boundaries boundaries(text);
    size_t cursor = from;
    long done = 0;
    while (count < 0 || done < count) {
        const size_t hit = findForward(text, find, cursor, !caseSensitive, boundaries);
        if (hit == npos)
            break;
        out.append(text.substr(cursor, hit - cursor));
        out.append(replacement);
        cursor = hit + find.size();
        ++done;
    }
    out.append(text.substr(cursor));
    return out;
}

std::string_view textBetweenView(std::string_view text, std::string_view leftMarker, std::string_view rightMarker,
                                 long start, bool ignoreCase)
{
    const std::string left = withQuotes(std::string(leftMarker));
    const std::string right = withQuotes(std::string(rightMarker));
    // Two finds as findText answers them (an empty marker is found at the
    // first byte), sharing the boundaries already walked.
    const size_t from = toIndex(start);
    if (from >= text.size())
        return {};
    Boundaries boundaries(text);
    const size_t l = left.empty() ? 0 : findForward(text, left, from, ignoreCase, boundaries);
    if (l == npos)
        return {};
    const size_t c = l + left.size();
    if (c >= text.size())
        return {};
    const size_t r = right.empty() ? 0 : findForward(text, right, c, ignoreCase, boundaries);
    if (r == npos || r <= c)
        return {};
    return text.substr(c, r - c);
}

std::string textBetween(std::string_view text, std::string_view leftMarker, std::string_view rightMarker, long start,
                        bool ignoreCase)
{
    return std::string(textBetweenView(text, leftMarker, rightMarker, start, ignoreCase));
}

std::string textBetweenAnyCase(std::string_view text, std::string_view leftMarker, std::string_view rightMarker,
                               long start, bool matchCase)
{
    return textBetween(text, leftMarker, rightMarker, start, !matchCase);
}

std::string textBetweenLast(std::string_view text, std::string_view closingMarker, std::string_view openingMarker,
                            long skipFromEnd, bool ignoreCase)
{
    // A skip count reaching past the start of the text leaves nothing to
    // search: the start goes to 1 or below, never back to the default.
    const long n = skipFromEnd <= 0 ? -1 : skipFromEnd;
    const long start = static_cast<long>(text.size()) - n;
    if (start <= 1)
        return {};
    Boundaries boundaries(text);
    const size_t closing = findBackward(text, closingMarker, std::min(text.size(), static_cast<size_t>(start - 1)),
                                        ignoreCase, boundaries);
    if (closing == npos || closing == 0)
        return {};
    const size_t opening = findBackward(text, openingMarker, closing, ignoreCase, boundaries);
    if (opening == npos)
        return {};
    const long c = toPosition(closing);
    const long d = toPosition(opening) + static_cast<long>(openingMarker.size());
    return midText(text, d, c - d);
}

long textBetweenAll(std::string_view text, std::string_view leftMarker, std::string_view rightMarker,
                    std::vector<std::string>& output, const BetweenAllOptions& options)
{
    output.clear();
    const bool ignoreCase = !options.matchCase;
    Boundaries boundaries(text);
    size_t d = toIndex(options.start);
    while (d < text.size()) {
        const size_t previous = d;
        const size_t f = findForward(text, leftMarker, d, ignoreCase, boundaries);
        if (f == npos)
            break;
        const size_t afterLeft = f + leftMarker.size();
        const size_t g = findForward(text, rightMarker, afterLeft, ignoreCase, boundaries);
        if (g == npos)
            break;
        d = afterLeft;
        std::string item = options.prefix + trimBlanks(text.substr(d, g - d)) + options.suffix;
        if (!item.empty()) {
            if (options.withLeftMarker)
                item.insert(0, leftMarker);
            if (options.withRightMarker)
                item.append(rightMarker);
            if (options.maximumLength != 0) {
                const long length = static_cast<long>(item.size());
                if (length < options.maximumLength && length > options.minimumLength)
                    output.push_back(std::move(item));
            } else {
                output.push_back(std::move(item));
            }
            d = g;
        }
        if (d <= previous)
            break; // empty markers would never move on
    }
    return static_cast<long>(output.size());
}

std::string replaceEach(std::string_view text, const std::vector<Replacement>& pairs, long count, long start,
                        bool caseSensitive)
{
    std::string result(text);
    const long from = start == 0 ? 1 : start;
    for (size_t i = 0; i < pairs.size() && i < 5; ++i)
        result = replaceText(result, pairs[i].find, pairs[i].replacement, from, count, caseSensitive);
    return result;
}

std::string concat(std::initializer_list<std::string_view> parts)
{
    size_t size = 0;
    for (const std::string_view part : parts)
        size += part.size();
    std::string text;
    text.reserve(size);
    for (const std::string_view part : parts)
        text += part;
    return text;
}

} // namespace pelizo
