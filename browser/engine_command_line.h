// The command line the browser engine starts with: the switches the event
// handler adds while the library raises its command-line event, and the
// text getters' protocol that hands them back.
#pragma once

#include "browser/library_interface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelizo::browser {

// The text getters' protocol: the text's length, and the text copied when
// the buffer has room.
inline std::int64_t putText(const std::string& text, OutBuffer out)
{
    if (out.data && out.size > 0) {
        const size_t n = std::min(text.size(), static_cast<size_t>(out.size));
        std::memcpy(out.data, text.data(), n);
        if (n < static_cast<size_t>(out.size))
            out.data[n] = '\0';
    }
    return static_cast<std::int64_t>(text.size());
}

class EngineCommandLine {
public:
    void append(const std::string& name, const std::string& value) { switches_.emplace_back(name, value); }
    bool empty() const { return switches_.empty(); }

    bool has(const std::string& name) const
    {
        return std::any_of(switches_.begin(), switches_.end(),
                           [&name](const auto& entry) { return entry.first == name; });
    }

    // The value the switch was last given; empty when it has none.
    std::string value(const std::string& name) const
    {
        std::string found;
        for (const auto& [switchName, switchValue] : switches_)
            if (switchName == name)
                found = switchValue;
        return found;
    }

    // The switches as Chromium reads them: "--name=value" or "--name",
    // separated by spaces, whatever dashes the handler wrote before a name.
    std::string text() const
    {
        std::string text;
        for (const auto& [name, switchValue] : switches_) {
            const size_t start = name.find_first_not_of('-');
            if (start == std::string::npos)
                continue;
            if (!text.empty())
                text += ' ';
            text += "--" + name.substr(start);
            if (!switchValue.empty())
                text += "=" + switchValue;
        }
        return text;
    }

private:
    std::vector<std::pair<std::string, std::string>> switches_;
};

// `flags` with `features` (comma-separated) added to the features it
// disables. Chromium keeps only the last --disable-features of a command
// line, so every one already there is folded into a single switch at the end.
inline std::string withFeaturesDisabled(std::string_view flags, std::string_view features)
{
    constexpr std::string_view kSwitch = "--disable-features=";
    std::string kept;
    std::string disabled;
    size_t at = 0;
    while (at < flags.size()) {
        const size_t end = std::min(flags.find(' ', at), flags.size());
        const std::string_view word = flags.substr(at, end - at);
        if (word.substr(0, kSwitch.size()) == kSwitch) {
            const std::string_view value = word.substr(kSwitch.size());
            if (!value.empty())
                disabled.append(disabled.empty() ? "" : ",").append(value);
        } else if (!word.empty()) {
            kept.append(kept.empty() ? "" : " ").append(word);
        }
        at = end + 1;
    }
    if (!features.empty())
        disabled.append(disabled.empty() ? "" : ",").append(features);
    if (disabled.empty())
        return kept;
    return kept.append(kept.empty() ? "" : " ").append(kSwitch).append(disabled);
}

} // namespace pelizo::browser
