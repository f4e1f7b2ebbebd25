// The entry points of the engine's command line: the switches a handler
// reads and adds before the engine starts.
#include "browser/webengine/webengine_library.h"

#include "browser/webengine/entry_text.h"

namespace pelizo::browser {

// The size argument is unused, since putText goes by the buffer's own size. Switches
// {"--lang","zh-CN"} and {"x",""} give "--lang=zh-CN --x", length 16, with switchText's leading
// space trimmed. An unknown handle answers 0.
std::int64_t WebEngineLibrary::elibGetCmdString(std::int64_t commandLine, OutBuffer buffer, std::int64_t)
{
    const Switches* switches = switchesOf(commandLine);
    return switches ? putText(switchText(*switches).trimmed().toStdString(), buffer) : 0;
}

std::int64_t WebEngineLibrary::elibHasCmdSwitchs(std::int64_t commandLine)
{
    const Switches* switches = switchesOf(commandLine);
    // Counts stored entries, including names made only of dashes that switchText would skip.
    return switches && !switches->empty() ? 1 : 0;
}

std::int64_t WebEngineLibrary::elibHasCmdSwitch(std::int64_t commandLine, const std::string& name)
{
    // Names compare exactly as stored, with no dash stripping, so "lang" does not find "--lang".
    if (const Switches* switches = switchesOf(commandLine))
        for (const auto& entry : *switches)
            if (entry.first == name)
                return 1;
    return 0;
}

std::int64_t WebEngineLibrary::elibGetCmdSwitchValue(std::int64_t commandLine, const std::string& name,
                                                     OutBuffer buffer, std::int64_t)
{
    std::int64_t result = 0;
    // The loop does not stop at a match: with duplicates, the last match's value ends up in the
    // buffer and its length is answered. A missing switch and an empty value both answer 0.
    if (const Switches* switches = switchesOf(commandLine))
        for (const auto& [switchName, value] : *switches)
            if (switchName == name)
                result = putText(value, buffer);
    return result;
}

void WebEngineLibrary::elibAddCmdAppendSwitch(std::int64_t commandLine, const std::string& name)
{
    // A switch without a value is stored with an empty one, which switchText writes as a bare
    // --name.
    elibAddCmdAppendSwitchWithValue(commandLine, name, {});
}

void WebEngineLibrary::elibAddCmdAppendSwitchWithValue(std::int64_t commandLine, const std::string& name,
                                                       const std::string& value)
{
    // Appended in call order with duplicates kept; an unknown handle is ignored.
    if (Switches* switches = switchesOf(commandLine))
        switches->emplace_back(name, value);
}

} // namespace pelizo::browser
