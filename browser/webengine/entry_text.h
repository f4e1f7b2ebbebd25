// Text the library's entry points hand back: the engine's command-line
// switches, and what a text getter writes to the caller's buffer.
#pragma once

#include "browser/library_interface.h"

#include <QByteArray>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pelizo::browser {

// Chromium switches from the command line the handler filled, as the
// engine reads them from its environment.
QByteArray switchText(const std::vector<std::pair<std::string, std::string>>& switches);

// The text getters' protocol: the text's length, and the text copied when
// the buffer has room.
std::int64_t putText(const std::string& text, OutBuffer out);

} // namespace pelizo::browser
