// Released image memory kept mapped and handed to the next image at its
// addresses (see ParkedPiece in host_state.h for why).
#include "pe/host_kernel.h"
#include "pe/host_state.h"

#include <algorithm>
#include <bit>
#include <mutex>
#include <utility>

namespace pelizo::pe {
namespace host_state {
namespace {

// Released image memory kept for the next images at its addresses: pieces of
// at most kParkedPiece, at most kParkedLimit and kParkedCount in all.
constexpr uint64_t kParkedPiece = 16 * 1024 * 1024;
constexpr uint64_t kParkedLimit = 256 * 1024 * 1024;
constexpr size_t kParkedCount = 64;

} // namespace

bool Host::release(uint32_t address)
{
    const auto it = regions_.find(address);
    if (it == regions_.end() || it->second.kind != RegionKind::Image)
        return false;
    Region region = std::move(it->second);
    regions_.erase(it);
    ++generation_;
    for (Piece& piece : region.pieces) {
        const uint64_t bytes = piece.memory.size();
        if (bytes > kParkedPiece)
            continue; // unmapped with the region
        const uint32_t at = piece.memory.address();
        parked_.emplace(at, ParkedPiece{std::move(piece), region.serial});
        parkedBytes_ += bytes;
    }
    // Over the limits all of it goes at once: one flush of the guest
    // CPU's translations instead of one for each piece.
    if (parkedBytes_ > kParkedLimit || parked_.size() > kParkedCount)
        dropParked();
    return true;
}

// Fresh memory is mapped in sizes of powers of two, so that the next
// image at the same address most often fits into what the last one
// released.
uint64_t Host::reusableSize(uint64_t bytes)
{
    return bytes > kParkedPiece ? bytes : std::max<uint64_t>(kAllocationGranularity, std::bit_ceil(bytes));
}

// Memory for exactly [base, base + bytes): the released pieces that
// overlap it, zeroed, and fresh mappings for the gaps between them.
// Nothing when any gap is taken by memory that is not ours to give.
std::vector<Piece> Host::piecesAt(uint64_t base, uint64_t bytes)
{
    const uint64_t end = base + bytes;
    auto first = parked_.upper_bound(static_cast<uint32_t>(base));
    if (first != parked_.begin()
        && uint64_t{std::prev(first)->first} + std::prev(first)->second.piece.memory.size() > base)
        --first;
    auto last = first;
    while (last != parked_.end() && last->first < end)
        ++last;

    std::vector<Piece> pieces;
    if (first == last) {
        LowMapping memory = LowMapping::at(base, reusableSize(bytes));
        if (!memory)
            memory = LowMapping::at(base, bytes);
        if (memory)
            pieces.push_back(single(std::move(memory)));
        return pieces;
    }
    // Fresh memory between and around the released pieces.
    const auto mapGap = [&](uint64_t from, uint64_t to) {
        LowMapping gap = LowMapping::at(from, to - from);
        if (!gap)
            return false;
        pieces.push_back(single(std::move(gap)));
        return true;
    };
    uint64_t covered = base;
    for (auto it = first; it != last; ++it) {
        if (it->first > covered && !mapGap(covered, it->first))
            return {};
        covered = std::max<uint64_t>(covered, uint64_t{it->first} + it->second.piece.memory.size());
    }
    if (covered < end && !mapGap(covered, end))
        return {};
    // Every gap is mapped: the released pieces are taken.
    for (auto it = first; it != last;) {
        parkedBytes_ -= it->second.piece.memory.size();
        Piece piece = std::move(it->second.piece);
        it = parked_.erase(it);
        if (!piece.memory.zeroAgain()) {
            ++generation_;
            return {};
        }
        pieces.push_back(std::move(piece));
    }
    std::sort(pieces.begin(), pieces.end(),
              [](const Piece& a, const Piece& b) { return a.memory.address() < b.memory.address(); });
    return pieces;
}

// Memory wherever there is room: the smallest released piece the host had
// placed itself that fits, or a fresh mapping.
std::vector<Piece> Host::pieceAnywhere(uint64_t bytes)
{
    auto best = parked_.end();
    for (auto it = parked_.begin(); it != parked_.end(); ++it) {
        const uint64_t size = it->second.piece.memory.size();
        if (it->second.piece.anywhere && size >= bytes
            && (best == parked_.end() || size < best->second.piece.memory.size()))
            best = it;
    }
    std::vector<Piece> pieces;
    if (best != parked_.end()) {
        parkedBytes_ -= best->second.piece.memory.size();
        Piece piece = std::move(best->second.piece);
        parked_.erase(best);
        if (piece.memory.zeroAgain())
            pieces.push_back(std::move(piece));
        else
            ++generation_;
        return pieces;
    }
    LowMapping memory = LowMapping::anywhere(reusableSize(bytes));
    if (!memory)
        memory = LowMapping::anywhere(bytes);
    // Released memory goes only when it might make the room.
    if (!memory && parkedBytes_ >= bytes) {
        dropParked();
        memory = LowMapping::anywhere(bytes);
    }
    if (memory)
        pieces.push_back(single(std::move(memory), true));
    return pieces;
}

// Unmaps every released piece.
void Host::dropParked()
{
    if (parked_.empty())
        return;
    parked_.clear();
    parkedBytes_ = 0;
    ++generation_;
}

} // namespace host_state

using host_state::host;

bool VirtualFree(uint32_t address, uint32_t size, uint32_t freeType)
{
    if (freeType != MEM_RELEASE || size != 0)
        return false;
    std::lock_guard lock(host().mutex);
    return host().release(address);
}

void dropReleasedMemory()
{
    std::lock_guard lock(host().mutex);
    host().dropReleased();
}

} // namespace pelizo::pe
