/*
 * Two helpers for the entry points' text: switchText writes the handler's switches as one
 * command-line string, and putText hands text to a caller's buffer by the getters' length-first
 * protocol.
 */
#include "browser/webengine/entry_text.h"

#include <algorithm>
#include <cstring>

namespace pelizo::browser {

// Leading dashes are stripped and two put back, so "--lang", "-lang" and "lang" all give "
// --lang"; a name made only of dashes is skipped, and "=value" follows only a non-empty value.
// Each switch starts with a space, which callers trim.
QByteArray switchText(const std::vector<std::pair<std::string, std::string>>& switches)
{
    QByteArray text;
    for (const auto& [name, value] : switches) {
        std::string clean = name;
        while (!clean.empty() && clean.front() == '-')
            clean.erase(0, 1);
        if (clean.empty())
            continue;
        text += " --" + QByteArray::fromStdString(clean);
        if (!value.empty())
            text += "=" + QByteArray::fromStdString(value);
    }
    return text;
}

std::int64_t putText(const std::string& text, OutBuffer out)
{
    // A null buffer or a size of 0 or less only measures.
    if (out.data && out.size > 0) {
        const size_t n = std::min(text.size(), static_cast<size_t>(out.size));
        std::memcpy(out.data, text.data(), n);
        // The terminator is written only when a byte is left: "abcd" into 4 bytes fills them
        // without one, into 10 gives "abcd" and a zero.
        if (n < static_cast<size_t>(out.size))
            out.data[n] = '\0';
    }
    // Always the full length, so a result not below the buffer's size tells the caller the text
    // did not fit with its terminator.
    return static_cast<std::int64_t>(text.size());
}

} // namespace pelizo::browser
