// The image host: its one instance, with the trap page and the stack, and the
// table of host modules whose routines the guest reaches through trap
// addresses. Its memory is in guest_memory.cpp and released_memory.cpp.
#include "pe/image_host.h"

#include "pe/host_kernel.h"
#include "pe/host_state.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace pelizo::pe {
namespace host_state {
namespace {

constexpr uint32_t kStackSize = 1024 * 1024;
constexpr uint32_t kTrapAreaSize = 0x10000;
constexpr uint32_t kTrapSlot = 4; // bytes between two trap addresses; slot 0 is the return sentinel

std::string lowerCase(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

} // namespace

Host::Host()
{
    if (LowMapping trap = LowMapping::anywhere(kTrapAreaSize)) {
        // hlt: a trap address that no routine claims ends the call as a fault.
        std::memset(trap.data(), 0xF4, trap.size());
        trapArea_ = {trap.address(), trap.size()};
        addRegion(single(std::move(trap)), RegionKind::Trap, trapArea_.address, kTrapAreaSize);
    }
    if (LowMapping stack = LowMapping::anywhere(kStackSize)) {
        stack_ = {stack.address(), static_cast<uint32_t>(stack.address() + stack.size())};
        addRegion(single(std::move(stack)), RegionKind::Stack, stack_.bottom, kStackSize);
    }
    slots_.resize(1); // the return sentinel
}

void Host::registerModule(const std::string& dllName, std::vector<HostExport> exports)
{
    const std::string lower = lowerCase(dllName);
    auto it = std::find_if(modules_.begin(), modules_.end(), [&](const HostModule& m) { return m.lowerName == lower; });
    if (it == modules_.end()) {
        modules_.push_back({lower, {}, {}});
        it = std::prev(modules_.end());
    }
    const size_t index = static_cast<size_t>(it - modules_.begin());
    for (const HostExport& e : exports) {
        if (it->trapOf.count(e.name) || !trapArea_.address)
            continue;
        if ((slots_.size() + 1) * kTrapSlot > trapArea_.size)
            continue; // no trap address left: the routine stays unresolvable
        it->trapOf[e.name] = trapArea_.address + static_cast<uint32_t>(slots_.size()) * kTrapSlot;
        slots_.push_back({index, e.name});
    }
    it->exports = std::move(exports);
}

uint32_t Host::moduleHandle(std::string_view name) const
{
    const std::string lower = lowerCase(name);
    for (size_t i = 0; i < modules_.size(); ++i) {
        if (modules_[i].lowerName == lower)
            return static_cast<uint32_t>(i + 1) << 16;
    }
    return 0;
}

const HostModule* Host::module(uint32_t handle) const
{
    if (handle & 0xFFFF)
        return nullptr;
    const size_t index = handle >> 16;
    return index >= 1 && index <= modules_.size() ? &modules_[index - 1] : nullptr;
}

std::optional<host_detail::TrapTarget> Host::trapTarget(uint32_t address) const
{
    if (address < trapArea_.address || (address - trapArea_.address) % kTrapSlot)
        return std::nullopt;
    const size_t slot = (address - trapArea_.address) / kTrapSlot;
    if (slot == 0 || slot >= slots_.size())
        return std::nullopt;
    const HostModule& m = modules_[slots_[slot].module];
    for (const HostExport& e : m.exports) {
        if (e.name == slots_[slot].routine && e.function)
            return host_detail::TrapTarget{e.function, std::max(e.argCount, 0)};
    }
    return std::nullopt;
}

Host& host()
{
    static Host instance;
    return instance;
}

} // namespace host_state

using host_state::host;
using host_state::HostModule;

uint32_t LoadLibraryA(std::string_view name)
{
    std::lock_guard lock(host().mutex);
    return host().moduleHandle(name);
}

uint32_t GetProcAddress(uint32_t module, std::string_view name)
{
    std::lock_guard lock(host().mutex);
    const HostModule* m = host().module(module);
    if (!m)
        return 0;
    const bool exported = std::any_of(m->exports.begin(), m->exports.end(),
                                      [&](const HostExport& e) { return e.name == name; });
    const auto it = m->trapOf.find(std::string(name));
    return exported && it != m->trapOf.end() ? it->second : 0;
}

uint32_t GetProcAddress(uint32_t module, uint16_t ordinal)
{
    std::lock_guard lock(host().mutex);
    const HostModule* m = host().module(module);
    if (!m || ordinal == 0 || ordinal > m->exports.size())
        return 0;
    const auto it = m->trapOf.find(m->exports[ordinal - 1].name);
    return it != m->trapOf.end() ? it->second : 0;
}

void registerHostModule(const std::string& dllName, std::vector<HostExport> exports)
{
    std::lock_guard lock(host().mutex);
    host().registerModule(dllName, std::move(exports));
}

namespace host_detail {

TrapArea trapArea()
{
    std::lock_guard lock(host().mutex);
    return host().trapArea();
}

std::optional<TrapTarget> trapTarget(uint32_t address)
{
    std::lock_guard lock(host().mutex);
    return host().trapTarget(address);
}

} // namespace host_detail

} // namespace pelizo::pe
