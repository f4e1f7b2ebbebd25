// The one regular-expression facility: a pattern compiled over one subject,
// all matches collected at once, read back by 1-based index.
//
// Patterns use the script-engine dialect the scrapers are written in: lazy
// quantifiers, "." stopping only at a line feed, case-insensitive, multi-line
// and global by default. Texts in and out are code-page-936 byte strings; the
// engine itself works on characters (PCRE2 in UTF mode). A pattern is
// compiled once per process for each set of options and shared by every
// thread; each thread matches with its own match data and JIT stack.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pelizo {

class RegexObject {
public:
    RegexObject();
    ~RegexObject();
    RegexObject(const RegexObject&) = delete;
    RegexObject& operator=(const RegexObject&) = delete;
    RegexObject(RegexObject&&) noexcept;
    RegexObject& operator=(RegexObject&&) noexcept;

    // Shares the compiled pattern and match list, keeps its own subject copy.
    RegexObject copy() const;

    // Compiles `pattern` and runs it over `subject`. True when a match list
    // exists (the pattern compiled), whether or not anything matched.
    bool create(const std::string& pattern, std::string_view subject, bool caseSensitive = false, bool multiline = true,
                bool global = true, bool quoteMarker = false);

    std::string patternText() const;
    // The stored subject with the matches replaced; "$1".."$99", "$&", "$`",
    // "$'" and "$$" are expanded in the replacement.
    std::string replace(const std::string& replacement) const;
    int matchCount() const;
    // Optional position outputs are 1-based character positions.
    std::string matchText(int index, long* position = nullptr) const;
    std::string subMatchText(int index, int group, long* position = nullptr) const;
    int subMatchCount() const;

    // True when the last `create` stopped before the end of its subject
    // because the walk used up its step budget: the match list then holds the
    // matches found up to that point. The budget grows with the subject, and
    // steps are counted, not timed, so a page is either walked whole or cut
    // at the same place on every machine, however busy. Only a hostile
    // pattern-subject pair (runaway backtracking, endless rescanning) runs
    // out of it.
    bool walkCut() const;

    // The step budget of one walk: baseSteps + stepsPerByte * subject bytes.
    struct WalkBudget {
        unsigned long long baseSteps;
        unsigned long long stepsPerByte;
    };
    static WalkBudget defaultWalkBudget();
    // For tests: another budget for the walks that follow.
    static void setWalkBudget(WalkBudget budget);

private:
    struct Engine;
    struct MatchList;
    std::shared_ptr<const Engine> engine_;
    std::shared_ptr<const MatchList> matches_;
    std::string subject_; // the subject when the pattern was rejected; else it lives in matches_
    bool walkCut_ = false;
};

} // namespace pelizo
