// Guest memory: the regions the host hands out below 4 GiB, and what of them
// the guest and the host routines may touch.
#include "pe/host_kernel.h"
#include "pe/host_state.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

namespace pelizo::pe {
namespace host_state {
namespace {

uint64_t roundUpToPage(uint64_t n) { return (n + kPage - 1) & ~(kPage - 1); }

} // namespace

uint32_t Host::allocate(uint32_t address, uint32_t size)
{
    if (size == 0)
        return 0;
    const uint64_t base = address & ~(kAllocationGranularity - 1);
    const uint64_t bytes = roundUpToPage(address - base + uint64_t{size});
    if (bytes >= kFourGiB || (address && !base))
        return 0;
    std::vector<Piece> pieces = address ? piecesAt(base, bytes) : pieceAnywhere(bytes);
    if (pieces.empty())
        return 0;
    const uint32_t result = address ? static_cast<uint32_t>(base) : pieces.front().memory.address();
    addRegion(std::move(pieces), RegionKind::Image, result, static_cast<uint32_t>(bytes));
    return result;
}

// The region holding address, or the end.
std::map<uint32_t, Region>::const_iterator Host::regionAt(uint32_t address) const
{
    auto it = regions_.upper_bound(address);
    if (it == regions_.begin())
        return regions_.end();
    --it;
    return uint64_t{address} < uint64_t{it->first} + it->second.size ? it : regions_.end();
}

const uint8_t* Host::guestBytes(uint32_t address, uint32_t size) const
{
    const auto it = regionAt(address);
    if (it == regions_.end() || it->second.kind == RegionKind::Trap)
        return nullptr;
    const uint64_t end = uint64_t{it->first} + it->second.size;
    if (uint64_t{address} + size > end)
        return nullptr;
    return hostPointer(address);
}

uint32_t Host::allocationSize(uint32_t address) const
{
    const auto it = regions_.find(address);
    return it != regions_.end() && it->second.kind == RegionKind::Image ? it->second.size : 0;
}

size_t Host::liveAllocations() const
{
    return std::count_if(regions_.begin(), regions_.end(),
                         [](const auto& entry) { return entry.second.kind == RegionKind::Image; });
}

uint32_t Host::copy(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        return 0;
    std::string key(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (const auto it = copies_.find(key); it != copies_.end())
        return it->second;
    LowMapping memory = LowMapping::anywhere(roundUpToPage(bytes.size()));
    if (!memory)
        return 0;
    std::memcpy(memory.data(), bytes.data(), bytes.size());
    const uint32_t address = memory.address();
    const uint32_t size = memory.size();
    addRegion(single(std::move(memory)), RegionKind::Argument, address, size);
    copies_.emplace(std::move(key), address);
    return address;
}

std::vector<host_detail::GuestRegion> Host::regions() const
{
    std::vector<host_detail::GuestRegion> out;
    for (const auto& [address, r] : regions_)
        for (const Piece& piece : r.pieces)
            out.push_back(
                {piece.memory.address(), piece.memory.size(), r.serial, piece.mapping, r.kind != RegionKind::Trap});
    for (const auto& [address, p] : parked_)
        out.push_back({address, p.piece.memory.size(), p.serial, p.piece.mapping, true, true});
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.address < b.address; });
    return out;
}

void Host::addRegion(std::vector<Piece> pieces, RegionKind kind, uint32_t address, uint32_t size)
{
    regions_.emplace(address, Region{std::move(pieces), kind, ++generation_, size});
}

void Host::addRegion(Piece piece, RegionKind kind, uint32_t address, uint32_t size)
{
    std::vector<Piece> pieces;
    pieces.push_back(std::move(piece));
    addRegion(std::move(pieces), kind, address, size);
}

} // namespace host_state

using host_state::host;

uint32_t VirtualAlloc(uint32_t address, uint32_t size, uint32_t allocationType, uint32_t /*protect*/)
{
    // Every allocation is committed and read-write-execute, whatever was asked.
    if (!(allocationType & (MEM_COMMIT | MEM_RESERVE)))
        return 0;
    std::lock_guard lock(host().mutex);
    return host().allocate(address, size);
}

uint32_t allocationSize(uint32_t address)
{
    std::lock_guard lock(host().mutex);
    return host().allocationSize(address);
}

size_t liveAllocations()
{
    std::lock_guard lock(host().mutex);
    return host().liveAllocations();
}

uint32_t guestCopy(std::span<const uint8_t> bytes)
{
    std::lock_guard lock(host().mutex);
    return host().copy(bytes);
}

const uint8_t* guestBytes(uint32_t address, uint32_t size)
{
    std::lock_guard lock(host().mutex);
    return host().guestBytes(address, size);
}

namespace host_detail {

std::vector<GuestRegion> guestRegions()
{
    std::lock_guard lock(host().mutex);
    return host().regions();
}

uint64_t regionGeneration()
{
    std::lock_guard lock(host().mutex);
    return host().generation();
}

StackArea guestStack()
{
    std::lock_guard lock(host().mutex);
    return host().stack();
}

} // namespace host_detail

} // namespace pelizo::pe
