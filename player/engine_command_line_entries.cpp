// The engine's command line: filled by the event handler at start-up, before
// the engine is loaded, and left where Chromium reads its switches.
#include "player/engine_module.h"

#include "browser/engine_command_line.h"

#include <QByteArray>
#include <QtGlobal>

namespace pelizo::browser {

void EngineModuleLibrary::settleCommandLine(BrowserEvents& handler, const std::string& userFlags,
                                            const std::string& locale)
{
    if (commandLineSettled_)
        return;
    commandLineSettled_ = true;
    fillingCommandLine_ = true;
    handler.commandLineReady(kCommandLineHandle);
    fillingCommandLine_ = false;
    std::string flags = userFlags;
    const auto add = [&flags](const std::string& text) {
        if (!text.empty())
            flags += (flags.empty() ? "" : " ") + text;
    };
    add(commandLine_.text());
    if (!locale.empty())
        add("--lang=" + locale);
    // Chromium holds a page's last picture on screen through a navigation
    // until the next page has painted. The player covers its page while a
    // line loads anyway, and the hold kept the first video of a prepared
    // page (whose blank document was a page before it) off screen longer.
    flags = withFeaturesDisabled(flags, "PaintHolding,PaintHoldingCrossOrigin");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray::fromStdString(flags));
}

EngineCommandLine* EngineModuleLibrary::commandLineOf(std::int64_t handle)
{
    return fillingCommandLine_ && handle == kCommandLineHandle ? &commandLine_ : nullptr;
}

std::int64_t EngineModuleLibrary::elibGetCmdString(std::int64_t handle, OutBuffer buffer, std::int64_t)
{
    const EngineCommandLine* commandLine = commandLineOf(handle);
    return commandLine ? putText(commandLine->text(), buffer) : 0;
}

std::int64_t EngineModuleLibrary::elibHasCmdSwitchs(std::int64_t handle)
{
    const EngineCommandLine* commandLine = commandLineOf(handle);
    return commandLine && !commandLine->empty() ? 1 : 0;
}

std::int64_t EngineModuleLibrary::elibHasCmdSwitch(std::int64_t handle, const std::string& name)
{
    const EngineCommandLine* commandLine = commandLineOf(handle);
    return commandLine && commandLine->has(name) ? 1 : 0;
}

std::int64_t EngineModuleLibrary::elibGetCmdSwitchValue(std::int64_t handle, const std::string& name, OutBuffer buffer,
                                                        std::int64_t)
{
    const EngineCommandLine* commandLine = commandLineOf(handle);
    return commandLine ? putText(commandLine->value(name), buffer) : 0;
}

void EngineModuleLibrary::elibAddCmdAppendSwitch(std::int64_t handle, const std::string& name)
{
    elibAddCmdAppendSwitchWithValue(handle, name, {});
}

void EngineModuleLibrary::elibAddCmdAppendSwitchWithValue(std::int64_t handle, const std::string& name,
                                                          const std::string& value)
{
    if (EngineCommandLine* commandLine = commandLineOf(handle))
        commandLine->append(name, value);
}

} // namespace pelizo::browser
