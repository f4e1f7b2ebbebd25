/*
 * Holds the engine in one process-wide loader and makes its single call. attachSkin copies the
 * skin and password into guest memory, clears any stale commit, calls the export and pairs its
 * answer with what the host module recorded.
 */
#include "skin/skin_engine.h"

#include "pe/guest_call.h"
#include "pe/host_kernel.h"
#include "skin/engine_image.h"

#include <string>
#include <utility>

namespace pelizo::skin {

pe::ModuleLoader& skinEngine()
{
    // Built on first use, with initialisation made thread-safe by the language, and kept until the
    // process exits.
    static pe::ModuleLoader loader;
    return loader;
}

bool loadSkinEngine()
{
    // The host module goes first, because the engine imports from it.
    registerSkinHost();
    return skinEngine().load(engineImage());
}

AttachedSkin attachSkin(std::span<const uint8_t> skin, std::string_view password, uint32_t first, uint32_t second,
                        uint32_t third)
{
    const uint32_t attach = skinEngine().procAddress("SkinH_AttachRes");
    if (!attach)
        return {};
    const uint32_t skinAddress = pe::guestCopy(skin);
    uint32_t passwordAddress = 0;
    if (!password.empty()) {
        std::string text(password);
        text.push_back('\0');
        passwordAddress = pe::guestCopy({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
        if (!passwordAddress)
            return {};
    }
    if (!skin.empty() && !skinAddress)
        return {};
    const uint32_t args[] = {skinAddress, static_cast<uint32_t>(skin.size()), passwordAddress, first, second, third};
    takeCommittedSkin(); // a commit left over from a call that faulted halfway
    AttachedSkin attached;
    attached.answer = pe::callGuest(attach, args).value_or(0);
    std::optional<SkinOutput> committed = takeCommittedSkin();
    // A commit from a call that answered anything other than 1 is dropped.
    if (attached.answer == 1)
        attached.output = std::move(committed);
    return attached;
}

void restSkinEngine() { pe::releaseGuestCpu(); }

} // namespace pelizo::skin
