#include "app/version_check.h"

#include "net/inet_access.h"
#include "text/text.h"

namespace pelizo {

const char* const builtInVersion = "4.9";

bool versionDiffers(const std::string& latestVersion) { return latestVersion != builtInVersion; }

UpdateInfo fetchUpdateInfo(const std::string& configUrl)
{
    const std::string notesText = InetAccess(configUrl);
    // Fetched again on purpose: the notes and the number are two separate reads of the file.
    const std::string numberText = InetAccess(configUrl);
    return readUpdateInfo(notesText, numberText);
}

UpdateInfo readUpdateInfo(const std::string& notesText, const std::string& numberText)
{
    UpdateInfo info;
    info.notes = textBetweenAnyCase(notesText, "{", "}");
    info.number = textBetweenAnyCase(numberText, "[\\", "/]");
    return info;
}

} // namespace pelizo
