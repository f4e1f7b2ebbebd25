/*
 * Loads the skin engine and runs its first attach on a worker thread, timing each step, and hands
 * the outcome to the caller of take(). The future in PreparedSkin is its only state, and take()
 * and the destructor both go through it.
 */
#include "skin/prepared_skin.h"

#include "skin/skin_engine.h"

#include <string>
#include <system_error>
#include <utility>

namespace pelizo::skin {
namespace {

PreparedSkinResult prepare(std::span<const uint8_t> skin)
{
    using Clock = std::chrono::steady_clock;
    // Time since start, cut to whole microseconds.
    const auto since = [](Clock::time_point start) {
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    };
    PreparedSkinResult result;
    const auto loadStart = Clock::now();
    result.loaded = loadSkinEngine();
    result.loading = since(loadStart);

    const auto attachStart = Clock::now();
    AttachedSkin attached = attachSkin(skin, std::string(), 0, 0, 0);
    result.attaching = since(attachStart);
    result.attached = attached.answer;
    result.output = std::move(attached.output);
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
    // On a deferred future, wait() runs the preparation right here, so the load and attach still
    // happen when take() was never called.
    if (result_.valid())
        result_.wait();
}

PreparedSkinResult PreparedSkin::take()
{
    if (!result_.valid())
        return {};
    // get() leaves the future invalid, so any later take() returns the default result: not loaded,
    // answer 0.
    return result_.get();
}

} // namespace pelizo::skin
