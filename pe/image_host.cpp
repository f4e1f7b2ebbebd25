// The image host: low memory from mmap, and the table of host modules whose
// routines the guest reaches through trap addresses.
#include "pe/host_kernel.h"
#include "pe/image_host.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <utility>

namespace pelizo::pe {
namespace {

constexpr uint64_t kFourGiB = 0x1'0000'0000ULL;
constexpr uint64_t kPage = 0x1000;
constexpr uint32_t kAllocationGranularity = 0x10000;
constexpr uint32_t kStackSize = 1024 * 1024;
constexpr uint32_t kTrapAreaSize = 0x10000;
constexpr uint32_t kTrapSlot = 4; // bytes between two trap addresses; slot 0 is the return sentinel
// Released image memory kept for the next images at its addresses: pieces of
// at most kParkedPiece, at most kParkedLimit and kParkedCount in all.
constexpr uint64_t kParkedPiece = 16 * 1024 * 1024;
constexpr uint64_t kParkedLimit = 256 * 1024 * 1024;
constexpr size_t kParkedCount = 64;

uint64_t roundUpToPage(uint64_t n) { return (n + kPage - 1) & ~(kPage - 1); }

// Anonymous memory below 4 GiB, released with the object.
class LowMapping {
public:
    LowMapping() = default;
    LowMapping(LowMapping&& other) noexcept : data_(std::exchange(other.data_, nullptr)), size_(other.size_) {}
    LowMapping& operator=(LowMapping&& other) noexcept
    {
        if (this != &other) {
            release();
            data_ = std::exchange(other.data_, nullptr);
            size_ = other.size_;
        }
        return *this;
    }
    LowMapping(const LowMapping&) = delete;
    LowMapping& operator=(const LowMapping&) = delete;
    ~LowMapping() { release(); }

    // Exactly at address, or nothing when any page of the range is in use.
    static LowMapping at(uint64_t address, uint64_t size)
    {
        if (address == 0 || address % kPage || size == 0 || address + size > kFourGiB)
            return {};
        void* p = mmap(reinterpret_cast<void*>(address), size, PROT_READ | PROT_WRITE | PROT_EXEC,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (p == MAP_FAILED)
            return {};
        LowMapping m(p, size);
        // A kernel that does not know MAP_FIXED_NOREPLACE treats the address as a hint.
        if (reinterpret_cast<uintptr_t>(p) != address)
            return {};
        return m;
    }

    // Wherever there is room below 4 GiB.
    static LowMapping anywhere(uint64_t size)
    {
        if (size == 0 || size >= kFourGiB)
            return {};
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
        if (p != MAP_FAILED) {
            LowMapping m(p, size);
            if (reinterpret_cast<uintptr_t>(p) + size <= kFourGiB)
                return m;
        }
        // MAP_32BIT covers only the second GiB; look through the rest.
        for (uint64_t address = 0x0100'0000; address + size <= kFourGiB; address += 0x0100'0000) {
            if (LowMapping m = at(address, size))
                return m;
        }
        return {};
    }

    // Fresh zero pages in place of the contents, at the same address.
    bool zeroAgain()
    {
        if (!data_)
            return false;
        void* p = mmap(data_, size_, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (p == data_)
            return true;
        release();
        return false;
    }

    explicit operator bool() const { return data_ != nullptr; }
    uint32_t address() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data_)); }
    uint32_t size() const { return static_cast<uint32_t>(size_); }
    uint8_t* data() const { return static_cast<uint8_t*>(data_); }

private:
    LowMapping(void* data, uint64_t size) : data_(data), size_(size) {}
    void release()
    {
        if (data_)
            munmap(data_, size_);
        data_ = nullptr;
    }

    void* data_ = nullptr;
    uint64_t size_ = 0;
};

enum class RegionKind { Image, Stack, Argument, Trap };

// One mapping of a region's memory. Its name stays when the memory is
// released and handed out again, so that the guest CPU keeps its mapping.
struct Piece {
    LowMapping memory;
    uint64_t mapping;
    bool anywhere; // placed by the host, not at an address the image asked for
};

struct Region {
    // Together they hold [address, address + size); reused pieces may start
    // below the region's address or end after it.
    std::vector<Piece> pieces;
    RegionKind kind;
    uint64_t serial;
    uint32_t size; // what was handed out, from the region's address on
};

// Image memory that was released but is still mapped, here and in the guest
// CPU if that had mapped it. A released image's translated code can only be
// dropped cheaply while its pages stay mapped; unmapping them costs the
// emulator a flush of every translation. So the next image whose memory
// overlaps released pieces gets those pieces, zeroed, and fresh memory only
// for the gaps between them; only memory that is really unmapped costs a
// flush. The program never releases an image; the loader's tests and fuzzing
// release thousands.
struct ParkedPiece {
    Piece piece;
    uint64_t serial; // the released region's
};

struct HostModule {
    std::string lowerName;
    std::vector<HostExport> exports;
    std::map<std::string, uint32_t> trapOf; // routine name -> trap address; kept when re-registered
};

struct TrapSlot {
    size_t module = 0;
    std::string routine;
};

std::string lowerCase(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

class Host {
public:
    Host()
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

    std::recursive_mutex mutex;

    uint32_t allocate(uint32_t address, uint32_t size)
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

    bool release(uint32_t address)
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

    // The region holding address, or the end.
    std::map<uint32_t, Region>::const_iterator regionAt(uint32_t address) const
    {
        auto it = regions_.upper_bound(address);
        if (it == regions_.begin())
            return regions_.end();
        --it;
        return uint64_t{address} < uint64_t{it->first} + it->second.size ? it : regions_.end();
    }

    const uint8_t* guestBytes(uint32_t address, uint32_t size) const
    {
        const auto it = regionAt(address);
        if (it == regions_.end() || it->second.kind == RegionKind::Trap)
            return nullptr;
        const uint64_t end = uint64_t{it->first} + it->second.size;
        if (uint64_t{address} + size > end)
            return nullptr;
        return hostPointer(address);
    }

    uint32_t allocationSize(uint32_t address) const
    {
        const auto it = regions_.find(address);
        return it != regions_.end() && it->second.kind == RegionKind::Image ? it->second.size : 0;
    }

    size_t liveAllocations() const
    {
        return std::count_if(regions_.begin(), regions_.end(),
                             [](const auto& entry) { return entry.second.kind == RegionKind::Image; });
    }

    uint32_t copy(std::span<const uint8_t> bytes)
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

    void registerModule(const std::string& dllName, std::vector<HostExport> exports)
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

    uint32_t moduleHandle(std::string_view name) const
    {
        const std::string lower = lowerCase(name);
        for (size_t i = 0; i < modules_.size(); ++i) {
            if (modules_[i].lowerName == lower)
                return static_cast<uint32_t>(i + 1) << 16;
        }
        return 0;
    }

    const HostModule* module(uint32_t handle) const
    {
        if (handle & 0xFFFF)
            return nullptr;
        const size_t index = handle >> 16;
        return index >= 1 && index <= modules_.size() ? &modules_[index - 1] : nullptr;
    }

    std::optional<host_detail::TrapTarget> trapTarget(uint32_t address) const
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

    std::vector<host_detail::GuestRegion> regions() const
    {
        std::vector<host_detail::GuestRegion> out;
        for (const auto& [address, r] : regions_)
            for (const Piece& piece : r.pieces)
                out.push_back({piece.memory.address(), piece.memory.size(), r.serial, piece.mapping,
                               r.kind != RegionKind::Trap});
        for (const auto& [address, p] : parked_)
            out.push_back({address, p.piece.memory.size(), p.serial, p.piece.mapping, true, true});
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.address < b.address; });
        return out;
    }

    void dropReleased() { dropParked(); }

    uint64_t generation() const { return generation_; }
    host_detail::TrapArea trapArea() const { return trapArea_; }
    host_detail::StackArea stack() const { return stack_; }

private:
    Piece single(LowMapping memory, bool anywhere = false) { return {std::move(memory), ++mappings_, anywhere}; }

    void addRegion(std::vector<Piece> pieces, RegionKind kind, uint32_t address, uint32_t size)
    {
        regions_.emplace(address, Region{std::move(pieces), kind, ++generation_, size});
    }

    void addRegion(Piece piece, RegionKind kind, uint32_t address, uint32_t size)
    {
        std::vector<Piece> pieces;
        pieces.push_back(std::move(piece));
        addRegion(std::move(pieces), kind, address, size);
    }

    // Fresh memory is mapped in sizes of powers of two, so that the next
    // image at the same address most often fits into what the last one
    // released.
    static uint64_t reusableSize(uint64_t bytes)
    {
        return bytes > kParkedPiece ? bytes : std::max<uint64_t>(kAllocationGranularity, std::bit_ceil(bytes));
    }

    // Memory for exactly [base, base + bytes): the released pieces that
    // overlap it, zeroed, and fresh mappings for the gaps between them.
    // Nothing when any gap is taken by memory that is not ours to give.
    std::vector<Piece> piecesAt(uint64_t base, uint64_t bytes)
    {
        const uint64_t end = base + bytes;
        auto first = parked_.upper_bound(static_cast<uint32_t>(base));
        if (first != parked_.begin() && uint64_t{std::prev(first)->first} + std::prev(first)->second.piece.memory.size() > base)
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
    std::vector<Piece> pieceAnywhere(uint64_t bytes)
    {
        auto best = parked_.end();
        for (auto it = parked_.begin(); it != parked_.end(); ++it) {
            const uint64_t size = it->second.piece.memory.size();
            if (it->second.piece.anywhere && size >= bytes && (best == parked_.end() || size < best->second.piece.memory.size()))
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
    void dropParked()
    {
        if (parked_.empty())
            return;
        parked_.clear();
        parkedBytes_ = 0;
        ++generation_;
    }

    std::map<uint32_t, Region> regions_;
    std::map<uint32_t, ParkedPiece> parked_;
    uint64_t mappings_ = 0;
    uint64_t parkedBytes_ = 0;
    uint64_t generation_ = 1;
    std::vector<HostModule> modules_;
    std::vector<TrapSlot> slots_;
    std::map<std::string, uint32_t> copies_;
    host_detail::TrapArea trapArea_;
    host_detail::StackArea stack_;
};

Host& host()
{
    static Host instance;
    return instance;
}

} // namespace

uint32_t VirtualAlloc(uint32_t address, uint32_t size, uint32_t allocationType, uint32_t /*protect*/)
{
    // Every allocation is committed and read-write-execute, whatever was asked.
    if (!(allocationType & (MEM_COMMIT | MEM_RESERVE)))
        return 0;
    std::lock_guard lock(host().mutex);
    return host().allocate(address, size);
}

bool VirtualFree(uint32_t address, uint32_t size, uint32_t freeType)
{
    if (freeType != MEM_RELEASE || size != 0)
        return false;
    std::lock_guard lock(host().mutex);
    return host().release(address);
}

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
    const bool exported = std::any_of(m->exports.begin(), m->exports.end(), [&](const HostExport& e) { return e.name == name; });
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

void dropReleasedMemory()
{
    std::lock_guard lock(host().mutex);
    host().dropReleased();
}

uint32_t guestCopy(std::span<const uint8_t> bytes)
{
    std::lock_guard lock(host().mutex);
    return host().copy(bytes);
}

void registerHostModule(const std::string& dllName, std::vector<HostExport> exports)
{
    std::lock_guard lock(host().mutex);
    host().registerModule(dllName, std::move(exports));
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

TrapArea trapArea()
{
    std::lock_guard lock(host().mutex);
    return host().trapArea();
}

StackArea guestStack()
{
    std::lock_guard lock(host().mutex);
    return host().stack();
}

std::optional<TrapTarget> trapTarget(uint32_t address)
{
    std::lock_guard lock(host().mutex);
    return host().trapTarget(address);
}

} // namespace host_detail

} // namespace pelizo::pe
