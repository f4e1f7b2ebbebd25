#include "skin/prepared_skin.h"

#include "skin/skin_engine.h"

#include <string>
#include <system_error>

namespace pelizo::skin {
namespace {

PreparedSkinResult prepare(std::span<const uint8_t> skin)
{
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point start) {
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    };
    PreparedSkinResult result;
    const auto loadStart = Clock::now();
    result.loaded = loadSkinEngine();
    result.loading = since(loadStart);

    // The commit is kept for the caller; the applier goes again before the
    // thread ends, so none of the caller's own can be replaced meanwhile.
    const auto attachStart = Clock::now();
    std::optional<SkinOutput> committed;
    setSkinApplier([&committed](const SkinOutput& output) {
        committed = output;
        return true;
    });
    result.attached = attachSkin(skin, std::string(), 0, 0, 0);
    setSkinApplier(nullptr);
    result.attaching = since(attachStart);
    if (result.attached == 1)
        result.output = std::move(committed);
    return result;
}

// Without a thread to be had, the preparation waits for take() and runs there.
std::future<PreparedSkinResult> start(std::span<const uint8_t> skin)
{
    try {
        return std::async(std::launch::async, [skin] { return prepare(skin); });
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, [skin] { return prepare(skin); });
    }
}

} // namespace

PreparedSkin::PreparedSkin(std::span<const uint8_t> skin) : result_(start(skin)) {}

PreparedSkin::~PreparedSkin()
{
    if (result_.valid())
        result_.wait();
}

PreparedSkinResult PreparedSkin::take()
{
    if (!result_.valid())
        return {};
    return result_.get();
}

} // namespace pelizo::skin
