/*
 * Checks RegexObject by what it returns. create() takes a pattern and a subject and gathers the
 * matches; matchCount, matchText, subMatchText, replace and copy then read those results, with
 * matches and groups counted from 1. allMatches is the common path: create once, then collect each
 * whole match in order. Subjects with Chinese text come from _gbk literals, so each character is
 * two bytes. A static walk budget limits the work of a single create and applies to every object.
 */
#include "text/regex_object.h"
#include "text/gbk_literal.h"
#include "text/text.h"

#include <gtest/gtest.h>
#include <thread>

using namespace pelizo;

namespace {

// A pattern that fails to compile leaves matchCount at 0, so here it gives an empty list rather
// than an error.
std::vector<std::string> allMatches(const std::string& pattern, std::string_view subject)
{
    RegexObject regex;
    regex.create(pattern, subject);
    std::vector<std::string> out;
    for (int i = 1; i <= regex.matchCount(); ++i)
        out.push_back(regex.matchText(i));
    return out;
}

using Matches = std::vector<std::string>;

} // namespace

TEST(RegexObject, DialectOfTheScraperPatterns)
{
    // "." stops at a line feed only; "[\s\S]" crosses it.
    EXPECT_EQ(allMatches("a.b", "a\nb a\rb"), (Matches{"a\rb"}));
    EXPECT_EQ(allMatches("a[\\s\\S]b", "a\nb"), (Matches{"a\nb"}));
    // \s is exactly space, tab, LF, CR, FF, VT: not the ideographic space.
    EXPECT_EQ(allMatches("\\s", u8" \t\n\r\f\v　"_gbk).size(), 6u);
    // \w covers only ASCII letters, digits and underscore: the two-byte characters of 中文 end the
    // run, which gives "ab_9" and "x".
    EXPECT_EQ(allMatches("\\w+", u8"ab_9中文x"_gbk), (Matches{"ab_9", "x"}));
    EXPECT_EQ(allMatches("\\x41", "aA"), (Matches{"a", "A"})); // case ignored by default
    // Lazy quantifiers take the shortest span.
    EXPECT_EQ(allMatches("<b>(.*?)</b>", "<b>1</b><B>2</B>"), (Matches{"<b>1</b>", "<B>2</B>"}));
    // One Chinese character is one character to the pattern.
    EXPECT_EQ(allMatches("[^\\x20-\\x7f]", u8"中a\r\nb文"_gbk),
              (Matches{std::string(u8"中"_gbk), "\r", "\n", std::string(u8"文"_gbk)}));
    // ^ matches after each line feed, not only at the start of the subject.
    EXPECT_EQ(allMatches("^b", "a\nb"), (Matches{"b"})); // multi-line
}

TEST(RegexObject, EmptyMatchesAdvanceOneCharacter)
{
    // Empty matches fall at each character boundary and at the end: "ab" has 2 characters, so
    // there are 3 matches. In 中b the two bytes of 中 are one step, so there are again 3, not 4.
    EXPECT_EQ(allMatches("x*", "ab").size(), 3u);
    EXPECT_EQ(allMatches("x*", u8"中b"_gbk).size(), 3u);
}

TEST(RegexObject, GroupsAndIndexes)
{
    RegexObject regex;
    ASSERT_TRUE(regex.create("(a)|(b)", "ab"));
    EXPECT_EQ(regex.matchCount(), 2);
    EXPECT_EQ(regex.subMatchCount(), 2);
    EXPECT_EQ(regex.subMatchText(1, 1), "a");
    EXPECT_EQ(regex.subMatchText(1, 2), ""); // did not take part
    EXPECT_EQ(regex.subMatchText(2, 2), "b");
    // Indexes past matchCount, or past subMatchCount for a group, return an empty string instead
    // of failing.
    EXPECT_EQ(regex.matchText(3), "");
    EXPECT_EQ(regex.subMatchText(1, 3), "");
    long position = 0;
    regex.create(std::string(u8"文(.)"_gbk), u8"中文字"_gbk);
    EXPECT_EQ(regex.matchText(1, &position), u8"文字"_gbk);
    // Positions are one-based in characters, not bytes: 文 is byte 3 of the subject but character
    // 2, and the group's 字 is character 3.
    EXPECT_EQ(position, 2);
    EXPECT_EQ(regex.subMatchText(1, 1, &position), u8"字"_gbk);
    EXPECT_EQ(position, 3);
}

TEST(RegexObject, CreateResultsAndRecreation)
{
    RegexObject regex;
    EXPECT_EQ(regex.matchCount(), 0);
    EXPECT_EQ(regex.patternText(), "");
    EXPECT_TRUE(regex.create("zzz", "abc"));
    EXPECT_EQ(regex.matchCount(), 0);
    // A pattern that does not compile makes create return false and leaves no matches.
    EXPECT_FALSE(regex.create("(unclosed", "abc"));
    EXPECT_EQ(regex.matchCount(), 0);

    ASSERT_TRUE(regex.create("a", "aaa"));
    // Recreating replaces pattern, subject and matches entirely: the 3 matches of "a" give way to
    // the single "b".
    ASSERT_TRUE(regex.create("b", "xbx"));
    EXPECT_EQ(regex.matchCount(), 1);
    EXPECT_EQ(regex.patternText(), "b");
    EXPECT_EQ(regex.replace("-"), "x-x");

    // A third argument of true makes matching exact, so only the capital A of "aAa" matches.
    EXPECT_TRUE(regex.create("A", "aAa", true));
    EXPECT_EQ(regex.matchCount(), 1);
    // With these arguments "a" matches once in "aaa".
    EXPECT_TRUE(regex.create("a", "aaa", false, true, false));
    EXPECT_EQ(regex.matchCount(), 1);
}

TEST(RegexObject, QuoteMarkerOnlyWhenAsked)
{
    RegexObject regex;
    regex.create(std::string(u8"href=#引号(.*?)#引号"_gbk), "href=\"x\"");
    EXPECT_EQ(regex.matchCount(), 0);
    // Only with the sixth argument true is #引号 in the pattern turned into a double quote before
    // compiling; patternText then shows the rewritten pattern.
    regex.create(std::string(u8"href=#引号(.*?)#引号"_gbk), "href=\"x\"", false, true, true, true);
    EXPECT_EQ(regex.subMatchText(1, 1), "x");
    EXPECT_EQ(regex.patternText(), "href=\"(.*?)\"");
}

TEST(RegexObject, ReplaceAndCopy)
{
    RegexObject regex;
    regex.create("\\s", "a b\tc\r\nd");
    EXPECT_EQ(regex.replace(""), "abcd");
    regex.create("(\\w)(\\d)", "a1 b2");
    // In the replacement, $1 and $2 insert groups, $& the whole match and $$ a single dollar, so
    // "a1" becomes "1a[a1]$".
    EXPECT_EQ(regex.replace("$2$1[$&]$$"), "1a[a1]$ 2b[b2]$");
    // copy() gives an independent object: recreating the original afterwards must leave the copy's
    // two matches and its groups intact.
    RegexObject copy = regex.copy();
    regex.create("x", "y");
    EXPECT_EQ(copy.matchCount(), 2);
    EXPECT_EQ(copy.subMatchText(2, 1), "b");
    EXPECT_EQ(copy.replace("-"), "- -");
}

TEST(RegexObject, PatternsTheDialectRejectsAreRejected)
{
    const char* const rejected[] = {
        "a)(b", // a stray ")" must not close anything around the pattern
        "a)",     "(a",         "x\\", "(?<=a)b", "(?<!a)b", "(?i)a", "(?<n>a)", "(?>a)",
        "(?C1)a", "(*ACCEPT)a", "a++", "a*+",     "a?+",     "a{2}+", "a{2}*",   "a???",
    };
    // One object is reused for every rejected pattern, so each failed create must also clear what
    // the previous one matched.
    RegexObject regex;
    for (const char* pattern : rejected) {
        EXPECT_FALSE(regex.create(pattern, "ab a)(b aab")) << pattern;
        EXPECT_EQ(regex.matchCount(), 0) << pattern;
    }
    // Accepted forms include lazy quantifiers, non-capturing groups and lookahead, a "{" with no
    // count, and bracketed or escaped parentheses that resemble rejected constructs.
    const char* const accepted[] = {"\\(?a",  "[(?]",   "[)]",    "a??", "a*?", "a{2}?",
                                    "(?:a)b", "(?=a)a", "(?!b)a", "a{",  "\\)", "[\\]a]"};
    for (const char* pattern : accepted)
        EXPECT_TRUE(regex.create(pattern, "a(?)")) << pattern;
    EXPECT_TRUE(regex.create("(a)|(b)", "ab"));
    EXPECT_EQ(regex.matchCount(), 2); // an alternation stays whole
}

TEST(RegexObject, AWalkPastItsStepBudgetIsCutAtTheSamePlaceEveryTime)
{
    // Each "a" of the run starts an attempt that scans to the end, where the
    // "b" it needs stands without its digit.
    const std::string subject = "ab1 ab2 ab3 " + std::string(3000, 'a') + "b";
    // The budget is static, so it is restored to defaultWalkBudget() after the runs and later
    // tests see the default.
    RegexObject::setWalkBudget({20000, 0});
    std::vector<int> counts;
    for (int run = 0; run < 3; ++run) {
        RegexObject regex;
        EXPECT_TRUE(regex.create("a[\\s\\S]*?b\\d", subject));
        EXPECT_TRUE(regex.walkCut());
        counts.push_back(regex.matchCount());
    }
    RegexObject::setWalkBudget(RegexObject::defaultWalkBudget());
    // Equal counts across runs show that the cut depends only on pattern and subject. The ab1..ab3
    // matches lie before the long run of "a" where the budget runs out.
    EXPECT_EQ(counts, (std::vector<int>{3, 3, 3}));

    RegexObject regex;
    EXPECT_TRUE(regex.create("a[\\s\\S]*?b\\d", subject));
    // Under the default budget the same search finishes uncut and finds the same 3 matches.
    EXPECT_FALSE(regex.walkCut());
    EXPECT_EQ(regex.matchCount(), 3);

    // A pattern that backtracks without end on this subject is cut instead
    // of hanging the caller.
    EXPECT_TRUE(regex.create("(a|aa)+(a|aa)+c", std::string(60, 'a') + "bc"));
    // A cut walk still reports create as successful; only walkCut tells the caller that the result
    // is partial.
    EXPECT_TRUE(regex.walkCut());
    EXPECT_EQ(regex.matchCount(), 0);
}

TEST(RegexObject, LongMatchesAndManyAttemptsStayWithinTheBudget)
{
    // Matches far longer than an attempt's first allowance, and a subject
    // where every character starts an attempt.
    std::string subject;
    for (int i = 0; i < 200; ++i)
        subject += "<a>" + std::string(5000, 'x') + "</a>\n";
    RegexObject regex;
    ASSERT_TRUE(regex.create(">([\\s\\S]*?)</a>", subject));
    EXPECT_FALSE(regex.walkCut());
    EXPECT_EQ(regex.matchCount(), 200);
    // The last group is the whole 5000-byte body, so a long lazy match is not shortened by the
    // budget.
    EXPECT_EQ(regex.subMatchText(200, 1), std::string(5000, 'x'));
    // 300000 ASCII bytes come before the two characters. Each one starts a failing attempt, yet
    // together they stay within the budget and both characters are found.
    ASSERT_TRUE(regex.create("[^\\x20-\\x7f]", concat({std::string(300000, 'x'), u8"中文"_gbk})));
    EXPECT_FALSE(regex.walkCut());
    EXPECT_EQ(regex.matchCount(), 2);
}

TEST(RegexObject, OnePatternUsedByManyThreadsAtOnce)
{
    // In round r a thread's subject holds the numbers seed*1000+r+0 through +19, so the group of
    // the last match must be seed*1000+r+19.
    const auto work = [](int seed, std::vector<std::string>& out) {
        for (int round = 0; round < 200; ++round) {
            std::string subject;
            for (int i = 0; i < 20; ++i)
                subject += concat({"<b>", std::to_string(seed * 1000 + round + i), u8"</b>中"_gbk});
            RegexObject regex;
            regex.create("<b>(.*?)</b>", subject);
            out.push_back(regex.subMatchText(regex.matchCount(), 1));
        }
    };
    std::vector<std::vector<std::string>> results(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(work, t, std::ref(results[static_cast<size_t>(t)]));
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        for (int round = 0; round < 200; ++round)
            ASSERT_EQ(results[static_cast<size_t>(t)][static_cast<size_t>(round)],
                      std::to_string(t * 1000 + round + 19));
}
