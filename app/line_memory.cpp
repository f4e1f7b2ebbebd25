/*
 * Keeps, for each title, a set of failed lines and the last line that played, and chooses lines
 * from them. The count overloads build the order 0..count-1 and pass it on to the order overloads.
 * startLine prefers the remembered line and otherwise looks for the first line that has not
 * failed, from the front of the order; nextLine walks the order round from a given line.
 * markPlayed and markFailed keep the two apart: a line marked played leaves the failed set, and a
 * line that fails stops being the played one.
 */
#include "app/line_memory.h"

#include <algorithm>
#include <numeric>

namespace pelizo {
namespace {

std::vector<int> listOrder(int count)
{
    // A negative count gives an empty order, just as zero does.
    std::vector<int> order(static_cast<size_t>(std::max(count, 0)));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

} // namespace

int LineMemory::startLine(const std::string& title, int count) const { return startLine(title, listOrder(count)); }

int LineMemory::nextLine(const std::string& title, int from, int count) const
{
    return nextLine(title, from, listOrder(count));
}

int LineMemory::startLine(const std::string& title, const std::vector<int>& order) const
{
    if (order.empty())
        return 0;
    const int count = static_cast<int>(order.size());
    const auto found = titles_.find(title);
    if (found != titles_.end() && found->second.played >= 0 && found->second.played < count
        && !found->second.failed.contains(found->second.played))
        return found->second.played;
    // Starting from the order's last entry makes the round begin at order.front(). When every line
    // has failed, order.front() is still returned instead of -1.
    const int first = nextLine(title, order.back(), order);
    return first < 0 ? order.front() : first;
}

int LineMemory::nextLine(const std::string& title, int from, const std::vector<int>& order) const
{
    const int count = static_cast<int>(order.size());
    if (count == 0)
        return -1;
    // A line not in the order goes round from the start.
    const auto at = std::find(order.begin(), order.end(), from);
    // Example: with order {2,0,1} and from 0, place is 1 and the lines tried are 1, 2 and then 0,
    // so `from` itself comes last.
    const int place = at == order.end() ? count - 1 : static_cast<int>(at - order.begin());
    for (int step = 1; step <= count; ++step) {
        const int line = order[static_cast<size_t>((place + step) % count)];
        if (!hasFailed(title, line))
            return line;
    }
    return -1;
}

void LineMemory::markFailed(const std::string& title, int line)
{
    // operator[] creates an entry for a title that has not been seen yet.
    Lines& lines = titles_[title];
    lines.failed.insert(line);
    if (lines.played == line)
        lines.played = -1;
}

void LineMemory::markPlayed(const std::string& title, int line)
{
    Lines& lines = titles_[title];
    lines.failed.erase(line);
    lines.played = line;
}

bool LineMemory::hasFailed(const std::string& title, int line) const
{
    const auto found = titles_.find(title);
    return found != titles_.end() && found->second.failed.contains(line);
}

void LineMemory::forgetFailures(const std::string& title)
{
    if (const auto found = titles_.find(title); found != titles_.end())
        found->second.failed.clear();
}

} // namespace pelizo
