/*
 * Tests the byte-string text helpers on code page 936 text, where a byte of 0x80 or above starts a
 * two-byte character and takes the next byte with it, even when that byte looks like ASCII.
 * Positions are one-based and -1 means not found. Tables pin particular cases. Naive reference
 * versions that walk characters from the first byte are then compared with findText,
 * findTextBackwards, replaceText and trimBlanks on random texts built from pieces that form or
 * break two-byte characters.
 */
#include "text/text.h"
#include "text/gbk_literal.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using namespace pelizo;

TEST(TextPrimitives, FindIsOneBasedDoubleByteAwareAndFoldsAsciiOnly)
{
    struct Case {
        std::string text, needle;
        long start;
        bool ignoreCase;
        long expected;
    };
    // A start of 1 or less searches from the beginning, so -5 finds the first c at 3. An empty
    // needle returns 1 while the start lies inside the text and -1 once it is past the end (start
    // 4 in a 3-byte text). Only single-byte characters fold case.
    const Case cases[] = {
        {"abcabc", "c", 1, false, 3},
        {"abcabc", "c", 4, false, 6},
        {"abcabc", "c", -5, false, 3},
        {"abcabc", "C", 1, false, -1},
        {"abcabc", "C", 1, true, 3},
        {"abc", "x", 1, false, -1},
        {"abc", "", 2, false, 1},
        {"abc", "", 4, false, -1},
        // "中文" is D6 D0 CE C4: D0 CE spans two characters and is no match.
        {std::string(u8"中文"_gbk), "\xD0\xCE", 1, false, -1},
        {std::string(u8"中文"_gbk), std::string(u8"文"_gbk), 1, false, 3},
        // A trail byte that looks like ASCII is not matched, in any case mode.
        {"\xB0\x5B[", "[", 1, false, 3},
        {"\xB0\x61"
         "A",
         "a", 1, true, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findText(c.text, c.needle, c.start, c.ignoreCase), c.expected) << c.text << " / " << c.needle;

    // With no start the whole text is searched, and the last ")" is found at 9.
    EXPECT_EQ(findTextBackwards("(1)(2)(3)", ")"), 9);
    EXPECT_EQ(findTextBackwards("(1)(2)(3)", ")", 9), 6); // wholly within the first 8 bytes
    // A start of 1 leaves no bytes before it, so nothing can match.
    EXPECT_EQ(findTextBackwards("abc", "a", 1), -1);
    // D0 CE straddles the two characters of 中文, so the backward search rejects it as well.
    EXPECT_EQ(findTextBackwards(u8"中文"_gbk, "\xD0\xCE"), -1);
}

TEST(TextPrimitives, MidTrimAndReplace)
{
    // midText takes a one-based start and a length. A length past the end is cut short, while
    // start 0, a start past the end or length 0 give empty.
    EXPECT_EQ(midText("abcdef", 2, 3), "bcd");
    EXPECT_EQ(midText("abcdef", 5, 10), "ef");
    EXPECT_EQ(midText("abcdef", 0, 3), "");
    EXPECT_EQ(midText("abcdef", 7, 1), "");
    EXPECT_EQ(midText("abcdef", 2, 0), "");

    // Both the ASCII space and the two-byte A1 A1 space are trimmed from both ends; the tab stays
    // because only spaces count as blanks.
    EXPECT_EQ(trimBlanks(u8"　 a b\t 　"_gbk), "a b\t");
    // CR and LF are not blanks, so the spaces next to them are inner text and stay.
    EXPECT_EQ(trimBlanks("\r\n x \r\n"), "\r\n x \r\n");
    // A1 A1 formed by a trail byte and the next lead byte is no blank.
    EXPECT_EQ(trimBlanks("\xB0\xA1\xA1\xA2"), "\xB0\xA1\xA1\xA2");

    EXPECT_EQ(replaceText("aXaxa", "x", "-"), "a-a-a"); // case ignored by default
    // A sixth argument of true matches exactly, so only the lower-case x is replaced.
    EXPECT_EQ(replaceText("aXaxa", "x", "-", 1, -1, true), "aXa-a");
    // Start 2 and count 2: replacing begins at the second byte and stops after two replacements.
    EXPECT_EQ(replaceText("xxxx", "x", "y", 2, 2), "xyyx");
    EXPECT_EQ(replaceText("", "x", "y"), "");
    // An empty needle replaces nothing.
    EXPECT_EQ(replaceText("abc", "", "y"), "abc");
}

TEST(TextBetween, CutsBetweenFirstLeftAndNextRightMarker)
{
    EXPECT_EQ(textBetween("a[x]b", "[", "]"), "x");
    EXPECT_EQ(textBetween("a[]b", "[", "]"), "");
    // The right marker is sought only after the left one; here the only "]" comes before "[", so
    // nothing is cut.
    EXPECT_EQ(textBetween("a]b[c", "[", "]"), "");
    // An empty left marker cuts from the start of the text, while an empty right marker gives
    // empty.
    EXPECT_EQ(textBetween("abc", "", "c"), "ab");
    EXPECT_EQ(textBetween("abc", "a", ""), "");
    // #引号 in a marker stands for a double quote, so it matches class="cur">.
    EXPECT_EQ(textBetween("<a class=\"cur\">7</a>", std::string(u8"class=#引号cur#引号>"_gbk), "<"), "7");
    // textBetween matches markers exactly; textBetweenAnyCase folds case unless its fifth argument
    // is true.
    EXPECT_EQ(textBetween("x title y", "TITLE", "y"), "");
    EXPECT_EQ(textBetweenAnyCase("x title y", "TITLE", "y"), " ");
    EXPECT_EQ(textBetweenAnyCase("x title y", "TITLE", "y", 1, true), "");
    // From start 3 the first "[" is the one of [2].
    EXPECT_EQ(textBetween("[1][2]", "[", "]", 3), "2");
}

TEST(TextBetween, LastTakesTheNearestOpeningBeforeTheLastClosing)
{
    EXPECT_EQ(textBetweenLast("(1)(2)(3)", ")", "("), "3");
    // The "(" nearest before the last ")" opens the span, so the inner ")" stays in "2)3".
    EXPECT_EQ(textBetweenLast("(1)(2)3)", ")", "("), "2)3");
    EXPECT_EQ(textBetweenLast("(1)(2)(3)", ")", "(", 1), "2"); // skips the last two bytes
    // A missing closing marker, or a closing marker with no opening before it, gives empty.
    EXPECT_EQ(textBetweenLast("(1)(2)(3)", "]", "("), "");
    EXPECT_EQ(textBetweenLast("1)2)", ")", "("), "");
}

TEST(TextBetween, AllCollectsTrimmedNonEmptySpans)
{
    // The output is cleared first, so "old" does not survive; the return is the number of items
    // kept.
    std::vector<std::string> out{"old"};
    // The middle span holds only a space, which trims to empty and is dropped, leaving 2.
    EXPECT_EQ(textBetweenAll("[[[a]]] [[[ ]]] [[[b]]]", "[[[", "]]]", out), 2);
    EXPECT_EQ(out, (std::vector<std::string>{"a", "b"}));

    // A closing quote opens the next span.
    EXPECT_EQ(textBetweenAll("\"a\"b\"c\"", "\"", "\"", out), 3);
    EXPECT_EQ(out, (std::vector<std::string>{"a", "b", "c"}));

    // Markers in any case by default, exact with matchCase.
    textBetweenAll("<A>x</a><a>y</A>", "<a>", "</a>", out);
    EXPECT_EQ(out, (std::vector<std::string>{"x", "y"}));
    textBetweenAll("<A>x</a><a>y</a>", "<a>", "</a>", out, {.matchCase = true});
    EXPECT_EQ(out, (std::vector<std::string>{"y"}));

    // The length window counts the item with prefix, suffix and markers, strictly.
    BetweenAllOptions window;
    window.maximumLength = 5;
    window.minimumLength = 3;
    window.prefix = "<";
    window.withRightMarker = true;
    textBetweenAll("[ab][abc][a]", "[", "]", out, window);
    // With prefix "<" and the right marker the items are "<ab]" of length 4, "<abc]" of 5 and
    // "<a]" of 3; the bounds 3 < length < 5 keep only the 4.
    EXPECT_EQ(out, (std::vector<std::string>{"<ab]"}));

    BetweenAllOptions marked;
    marked.withLeftMarker = true;
    marked.start = 4;
    textBetweenAll("[a][b]", "[", "]", out, marked);
    // Start 4 skips "[a]", and withLeftMarker puts "[" in front of the item.
    EXPECT_EQ(out, (std::vector<std::string>{"[b"}));

    // Empty markers yield no items.
    EXPECT_EQ(textBetweenAll("xyz", "", "", out), 0);
}

TEST(ReplaceEach, AppliesPairsInTurn)
{
    const std::string text(u8"更新至&nbsp;第 3\r\n集\n"_gbk);
    // Pairs apply in turn over the whole text, ignoring case, so "&NBSP;" removes "&nbsp;". The
    // final "\n" survives because only "\r\n" is removed.
    EXPECT_EQ(replaceEach(text, {{"&NBSP;", ""}, {" ", ""}, {"\r\n", ""}}), u8"更新至第3集\n"_gbk);
    // Each pair makes one replacement here: the first a becomes b, and that b then becomes c.
    EXPECT_EQ(replaceEach("aaa", {{"a", "b"}, {"b", "c"}}, 1), "caa");
    // The fifth argument true matches exactly, so the capital A stays.
    EXPECT_EQ(replaceEach("aAa", {{"a", "b"}}, -1, 0, true), "bAb");
}

namespace {

// The primitives as first written: walk every character from the first byte.
bool naiveMatch(const std::string& text, size_t at, const std::string& needle, bool ignoreCase)
{
    // A needle that runs past the end of the text cannot match.
    if (at + needle.size() > text.size())
        return false;
    const auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    for (size_t i = 0; i < needle.size();) {
        // A byte of 0x80 or more takes the next byte with it, unless it is the needle's last byte,
        // which then stands alone.
        const size_t n = (static_cast<unsigned char>(needle[i]) >= 0x80 && i + 1 < needle.size()) ? 2 : 1;
        for (size_t k = 0; k < n; ++k) {
            // Only single-byte characters fold case; both bytes of a two-byte character compare
            // exactly, even when the second looks like a letter.
            const bool exact = n == 2 || !ignoreCase;
            if (exact ? text[at + i + k] != needle[i + k] : fold(text[at + i + k]) != fold(needle[i + k]))
                return false;
        }
        i += n;
    }
    return true;
}

// Start offsets of each character, stepping two bytes after a lead byte except at the last byte of
// the text.
std::vector<size_t> boundaries(const std::string& text)
{
    std::vector<size_t> out;
    for (size_t i = 0; i < text.size();
         i += (static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size()) ? 2 : 1)
        out.push_back(i);
    return out;
}

long naiveFind(const std::string& text, const std::string& needle, long start, bool ignoreCase)
{
    // A start of 1 or less means the whole text; any other start becomes a zero-based offset.
    const size_t from = start <= 1 ? 0 : static_cast<size_t>(start - 1);
    if (from >= text.size())
        return -1;
    if (needle.empty())
        return 1;
    // Only character boundaries are tried, so a needle that would begin on a second byte is never
    // found.
    for (size_t b : boundaries(text))
        if (b >= from && naiveMatch(text, b, needle, ignoreCase))
            return static_cast<long>(b) + 1;
    return -1;
}

long naiveFindBackwards(const std::string& text, const std::string& needle, long start, bool ignoreCase)
{
    // A backward search needs at least one byte before the start, and an empty needle never
    // matches.
    if (start <= 1 || needle.empty())
        return -1;
    // A match must end within the first start-1 bytes.
    const size_t limit = std::min(text.size(), static_cast<size_t>(start - 1));
    long last = -1;
    // Every boundary that fits overwrites last, so the rightmost match wins.
    for (size_t b : boundaries(text))
        if (b + needle.size() <= limit && naiveMatch(text, b, needle, ignoreCase))
            last = static_cast<long>(b) + 1;
    return last;
}

std::string naiveTrim(const std::string& text)
{
    // Width of the blank at i: 1 for a space, 2 for A1 A1, 0 otherwise.
    const auto blankAt = [&](size_t i) -> size_t {
        if (text[i] == ' ')
            return 1;
        return i + 1 < text.size() && text[i] == '\xA1' && text[i + 1] == '\xA1' ? 2 : 0;
    };
    size_t begin = 0;
    while (begin < text.size() && blankAt(begin))
        begin += blankAt(begin);
    size_t end = begin;
    // end moves only past non-blank characters. Trailing blanks are left out, while inner blanks
    // stay because a later character moves end beyond them.
    for (size_t i = begin; i < text.size();) {
        if (const size_t n = blankAt(i)) {
            i += n;
            continue;
        }
        // Stepping by whole characters means an A1 A1 formed by a trail byte and the next lead
        // byte is never taken for a blank.
        i += (static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size()) ? 2 : 1;
        end = i;
    }
    return text.substr(begin, end - begin);
}

} // namespace

TEST(TextPrimitives, AgreeWithAWalkFromTheFirstByte)
{
    // Texts of bytes that make or break double-byte characters: lead bytes,
    // ASCII-looking second bytes, letters in both cases, blanks.
    const char* const pieces[] = {"a",
                                  "A",
                                  "[",
                                  "(",
                                  ")",
                                  "\xB0",
                                  "\xA1",
                                  "\xB0\x5B",
                                  "\xB0\x61",
                                  u8"中"_gbk.data(),
                                  u8"文"_gbk.data(),
                                  "\xD0\xCE",
                                  " ",
                                  "\xA1\xA1",
                                  "b"};
    const char* const needles[] = {
        "a",  "A",        "[",    ")",  "(", "\xB0\x61", "\xD0\xCE", u8"中"_gbk.data(), u8"文"_gbk.data(),
        "a[", "\xA1\xA1", "\xB0", "A)", ")("};
    // The fixed seed makes any failing text come back on every run.
    std::mt19937 random(1);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        // 0 to 15 pieces, so the empty text is covered too.
        for (int k = static_cast<int>(random() % 16); k > 0; --k)
            text += pieces[random() % std::size(pieces)];
        const std::string needle = needles[random() % std::size(needles)];
        const bool ignoreCase = random() % 2;
        // start runs from -1 to text.size()+1, covering negative, zero, inside and past-the-end
        // starts.
        const long start = static_cast<long>(random() % (text.size() + 3)) - 1;
        ASSERT_EQ(findText(text, needle, start, ignoreCase), naiveFind(text, needle, start, ignoreCase))
            << text << " / " << needle << " from " << start;
        ASSERT_EQ(findTextBackwards(text, needle, start, ignoreCase),
                  naiveFindBackwards(text, needle, start, ignoreCase))
            << text << " / " << needle << " before " << start;
        // Leaving out the start must equal a start of size+1, which searches the whole text.
        ASSERT_EQ(findTextBackwards(text, needle, std::nullopt, ignoreCase),
                  naiveFindBackwards(text, needle, static_cast<long>(text.size()) + 1, ignoreCase));
        // Replacing every occurrence leaves the text between them alone.
        std::string expected;
        long at = 1;
        // Each hit becomes "#", and the search resumes after the needle, so hits never overlap.
        for (long hit; (hit = naiveFind(text, needle, at, ignoreCase)) != -1;) {
            expected += text.substr(static_cast<size_t>(at - 1), static_cast<size_t>(hit - at)) + "#";
            at = hit + static_cast<long>(needle.size());
        }
        if (static_cast<size_t>(at - 1) < text.size())
            expected += text.substr(static_cast<size_t>(at - 1));
        // The sixth argument requests exact matching, hence !ignoreCase.
        ASSERT_EQ(replaceText(text, needle, "#", 1, -1, !ignoreCase), expected) << text << " / " << needle;
        ASSERT_EQ(trimBlanks(text), naiveTrim(text)) << text;
    }
}

TEST(TextPrimitives, NegativeStartsAndSkipCountsReachingPastTheStart)
{
    // The fuzz input that found it: a skip count of length + 1 made the
    // backward search start at -1, which read as "the whole text".
    const std::string text("\x05\x51\x00\x02\x09\xf7\x28\x31\x29\x28\x32\x8a\x90\x29\x01\x29\x01\x28", 18);
    const long length = static_cast<long>(text.size());
    // The last ")" is byte 16 and the nearest "(" before it is byte 10; byte 18 comes after it and
    // byte 7 is the second byte of F7 28.
    EXPECT_EQ(textBetweenLast(text, ")", "("), "2\x8a\x90)\x01");
    // Skipping the whole length or more leaves nothing to search and gives empty.
    for (long skip : {length - 1, length, length + 1, length + 2, 1000L})
        EXPECT_EQ(textBetweenLast(text, ")", "(", skip), "") << skip;
    // Skipping 3 bytes leaves bytes 1 to 15, where the last ")" is byte 14 and the "(" before it
    // is byte 10.
    EXPECT_EQ(textBetweenLast(text, ")", "(", 3), "2\x8a\x90");
    // Skipping 8 leaves bytes 1 to 10, whose last ")" is byte 9.
    EXPECT_EQ(textBetweenLast(text, ")", "(", 8), ""); // the "(" before is a second byte

    // A start of 1 or less, negative ones included, leaves no bytes before it and finds nothing.
    for (long start : {-1L, -2L, -100L, 0L, 1L})
        EXPECT_EQ(findTextBackwards(text, ")", start), -1) << start;
    // Without a start the last ")" at byte 16 is found.
    EXPECT_EQ(findTextBackwards(text, ")"), 16);
    EXPECT_EQ(findTextBackwards("(1)(2)(3)", ")", -1), -1);
}
