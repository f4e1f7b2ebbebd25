// Header-block helpers shared by the web access clients.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelizo {

// The lines of a CR LF separated block, in order; a trailing CR LF adds no
// empty line. For blocks the caller composed.
std::vector<std::string> splitHeaderLines(const std::string& block);

// The lines of a response header block: a line ends at LF, with or without a
// CR before it, as servers send either.
std::vector<std::string> splitResponseLines(std::string_view block);

// Adds lines the way a header block added with "add, or replace" semantics
// ends up on the request: a later line whose name (any case) is already
// there takes that line's place; one with an empty value removes it.
std::vector<std::string> mergeHeaderLinesReplacing(const std::vector<std::string>& lines);

// A byte that must never travel inside a header line: the C0 controls but
// the tab, and DEL. CR and LF among them, so a value cannot start a line.
inline bool isHeaderControlByte(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }
bool hasHeaderControlBytes(std::string_view text);

// The status text of a response: its status line from the tenth character to
// the end of that line (code and reason). Empty when the line is shorter.
std::string statusText(std::string_view rawHeaders);

} // namespace pelizo
