#include "skin/skin_host.h"

#include "pe/image_host.h"

#include <mutex>
#include <utility>

namespace pelizo::skin {
namespace {

// Far beyond any real skin: a call that would go past them adds nothing and
// answers 0, so no image can make the host hold unbounded memory.
constexpr size_t kMaxColours = 4096;
constexpr size_t kMaxStyleSheet = 4 * 1024 * 1024;

// The skin being built between Begin and Commit, and the last one committed.
struct PendingSkin {
    SkinOutput output;
    bool begun = false;
    std::optional<SkinOutput> committed;
};

PendingSkin& pending()
{
    static PendingSkin skin;
    return skin;
}

uint32_t begin(const uint32_t*)
{
    pending().output = {};
    pending().begun = true;
    return 1;
}

uint32_t setColour(const uint32_t* args)
{
    if (!pending().begun || pending().output.colours.size() >= kMaxColours)
        return 0;
    pending().output.colours.emplace_back(args[0], args[1] & 0xFFFFFF);
    return 1;
}

// The text is read from the engine's memory, and only when all of it lies
// in memory the engine was given.
uint32_t appendStyle(const uint32_t* args)
{
    const uint32_t length = args[1];
    const uint8_t* text = length ? pe::guestBytes(args[0], length) : nullptr;
    if (!pending().begun || (length && !text) || pending().output.styleSheet.size() + length > kMaxStyleSheet)
        return 0;
    pending().output.styleSheet.append(reinterpret_cast<const char*>(text), length);
    return 1;
}

uint32_t commit(const uint32_t*)
{
    if (!pending().begun)
        return 0;
    pending().begun = false;
    pending().committed = std::exchange(pending().output, {});
    return 1;
}

} // namespace

std::optional<SkinOutput> takeCommittedSkin() { return std::exchange(pending().committed, std::nullopt); }

void registerSkinHost()
{
    static std::once_flag once;
    std::call_once(once, [] {
        pe::registerHostModule("skinhost.dll", {{"SkinHost_Begin", 0, begin},
                                                {"SkinHost_SetColour", 2, setColour},
                                                {"SkinHost_AppendStyle", 2, appendStyle},
                                                {"SkinHost_Commit", 0, commit}});
    });
}

} // namespace pelizo::skin
