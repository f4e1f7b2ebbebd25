/*
 * Turns the configuration file's UTF-8 text into code page 936 and takes out its marked spans: the
 * text between "[\" and "/]" becomes the version, and each "[[[...]]]" span becomes an interface.
 */
#include "app/remote_config.h"

#include "net/http_access.h"
#include "text/codepage.h"
#include "text/text.h"

namespace pelizo {

std::string utf8ToAnsi(const std::string& text) { return utf8ToGbk(text); }

int fetchRemoteConfig(const std::string& address, std::string& version, std::vector<std::string>& interfaces)
{
    return parseRemoteConfig(HttpAccess(address), version, interfaces);
}

int parseRemoteConfig(const std::string& utf8Text, std::string& version, std::vector<std::string>& interfaces)
{
    const std::string text = utf8ToAnsi(utf8Text);
    version = textBetween(text, "[\\", "/]");
    return static_cast<int>(textBetweenAll(text, "[[[", "]]]", interfaces));
}

} // namespace pelizo
