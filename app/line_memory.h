// Which lines of the parse-interface list work for which title: the lines
// that failed are skipped for the rest of the run, and the line that played
// last is where the next episode, and the next player, start. Otherwise the
// lines are tried in an order the caller gives (their record), or in the
// list's order.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace pelizo {

class LineMemory {
public:
    // A title is named by its detail page's address; lines count from 0 and
    // `count` is how many lines there are.
    int startLine(const std::string& title, int count) const;
    // The first line after `from`, going round, that has not failed for the
    // title; -1 when every line has.
    int nextLine(const std::string& title, int from, int count) const;
    // The same, with the lines tried in `order` (each line once; going
    // round from `from`'s place in it) instead of the list's order.
    int startLine(const std::string& title, const std::vector<int>& order) const;
    int nextLine(const std::string& title, int from, const std::vector<int>& order) const;

    void markFailed(const std::string& title, int line);
    void markPlayed(const std::string& title, int line);
    bool hasFailed(const std::string& title, int line) const;
    // Every line is worth a try again, the remembered one first.
    void forgetFailures(const std::string& title);

private:
    struct Lines {
        std::set<int> failed;
        int played = -1;
    };
    std::map<std::string, Lines> titles_;
};

} // namespace pelizo
