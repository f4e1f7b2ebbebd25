// The configuration reader over an arbitrary file text: the interfaces and
// the latest version, and the update window's notes and number.
#include "app/remote_config.h"
#include "app/version_check.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace pelizo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string version = "stale";
    std::vector<std::string> interfaces{"stale"};
    const int count = parseRemoteConfig(text, version, interfaces);
    if (count != static_cast<int>(interfaces.size()))
        __builtin_trap(); // the count and the list always agree
    (void)readUpdateInfo(text, text);
    return 0;
}
