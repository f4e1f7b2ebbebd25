/*
 * Splits header blocks into lines and folds composed lines into an add-or-replace set. It also
 * checks text for control bytes and reads a response's status text; each helper stands alone.
 */
#include "net/header_lines.h"

#include "text/text.h"

#include <algorithm>
#include <strings.h>

namespace pelizo {

// Only a CR LF pair ends a line, so empty lines between pairs are kept: "A\r\n\r\nB" gives "A",
// "", "B".
std::vector<std::string> splitHeaderLines(const std::string& block)
{
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < block.size()) {
        const auto end = block.find("\r\n", from);
        if (end == std::string::npos) {
            lines.push_back(block.substr(from));
            break;
        }
        lines.push_back(block.substr(from, end - from));
        from = end + 2;
    }
    return lines;
}

std::vector<std::string> splitResponseLines(std::string_view block)
{
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < block.size()) {
        auto end = block.find('\n', from);
        const size_t next = end == std::string_view::npos ? block.size() : end + 1;
        if (end == std::string_view::npos)
            end = block.size();
        // Only the one CR right before the LF is dropped, so "X\r\r\n" yields "X\r".
        if (end > from && block[end - 1] == '\r')
            --end;
        lines.emplace_back(block.substr(from, end - from));
        from = next;
    }
    return lines;
}

std::vector<std::string> mergeHeaderLinesReplacing(const std::vector<std::string>& lines)
{
    const auto nameOf = [](const std::string& line) { return line.substr(0, line.find(':')); };
    std::vector<std::string> merged;
    for (const auto& line : lines) {
        if (line.empty())
            continue;
        const std::string name = nameOf(line);
        // A line without a colon counts as empty too, with its whole text as the name.
        const bool emptyValue = line.find(':') == std::string::npos || trimBlanks(line.substr(name.size() + 1)).empty();
        auto existing = merged.begin();
        // Names compare without regard to case, and merged never holds two lines of one name, so
        // at most one line can match.
        while (
            existing != merged.end()
            && !(nameOf(*existing).size() == name.size() && strcasecmp(nameOf(*existing).c_str(), name.c_str()) == 0))
            ++existing;
        if (existing == merged.end()) {
            if (!emptyValue)
                merged.push_back(line);
        } else if (emptyValue) {
            // For example, "X: 1", "x: 2", "X:" leaves nothing: the second line replaces the
            // first, and the third removes it.
            merged.erase(existing);
        } else {
            *existing = line;
        }
    }
    return merged;
}

bool hasHeaderControlBytes(std::string_view text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return isHeaderControlByte(static_cast<unsigned char>(c)); });
}

std::string statusText(std::string_view rawHeaders)
{
    const auto lineEnd = rawHeaders.find_first_of("\r\n");
    const std::string_view line = rawHeaders.substr(0, lineEnd);
    // "HTTP/1.1 200 OK" gives "200 OK"; the line ends at the first CR or LF.
    return line.size() < 10 ? std::string() : std::string(line.substr(9));
}

} // namespace pelizo
