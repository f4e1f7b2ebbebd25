#include "app/line_memory.h"

namespace pelizo {

int LineMemory::startLine(const std::string& title, int count) const
{
    if (count <= 0)
        return 0;
    const auto found = titles_.find(title);
    if (found != titles_.end() && found->second.played >= 0 && found->second.played < count
        && !found->second.failed.contains(found->second.played))
        return found->second.played;
    const int first = nextLine(title, count - 1, count);
    return first < 0 ? 0 : first;
}

int LineMemory::nextLine(const std::string& title, int from, int count) const
{
    if (count <= 0)
        return -1;
    for (int step = 1; step <= count; ++step) {
        const int line = ((from + step) % count + count) % count;
        if (!hasFailed(title, line))
            return line;
    }
    return -1;
}

void LineMemory::markFailed(const std::string& title, int line)
{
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
