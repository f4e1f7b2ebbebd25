// The image host: low memory from mmap, and the table of host modules whose
// routines the guest reaches through trap addresses.
#include "skin/host_kernel.h"
#include "skin/image_host.h"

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

namespace pelizo::skin {
namespace {

constexpr uint64_t kFourGiB = 0x1'0000'0000ULL;
constexpr uint64_t kPage = 0x1000;
constexpr uint32_t kAllocationGranularity = 0x10000;
constexpr uint32_t kStackSize = 1024 * 1024;
constexpr uint32_t kTrapAreaSize = 0x10000;
constexpr uint32_t kTrapSlot = 4; // bytes between two trap addresses; slot 0 is the return sentinel
// Released image memory kept for the next image at the same address: pieces
// of at most kParkedPiece, at most kParkedLimit in all.
constexpr uint64_t kParkedPiece = 16 * 1024 * 1024;
constexpr uint64_t kParkedLimit = 256 * 1024 * 1024;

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

struct Region {
    LowMapping memory;
    RegionKind kind;
    uint64_t serial;
    uint32_t size; // what was handed out; reused memory may be larger
    uint64_t mapping; // names the memory itself, kept when it is handed out again
    bool anywhere = false; // placed by the host, not at an address the image asked for
};

// Image memory that was released but is still mapped, here and in the guest
// CPU if that had mapped it. A released image's translated code can only be
// dropped cheaply while its pages stay mapped; unmapping them costs the
// emulator a flush of every translation. So the next image at the same
// address gets the same pages, zeroed, and only memory that is really
// unmapped costs a flush. The program never releases an image; the loader's
// tests and fuzzing release thousands.
struct ParkedMemory {
    LowMapping memory;
    uint64_t serial;
    uint64_t mapping;
    bool anywhere; // placed by the host, not at an address the image asked for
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
            addRegion(std::move(trap), RegionKind::Trap, kTrapAreaSize);
        }
        if (LowMapping stack = LowMapping::anywhere(kStackSize)) {
            stack_ = {stack.address(), static_cast<uint32_t>(stack.address() + stack.size())};
            addRegion(std::move(stack), RegionKind::Stack, kStackSize);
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
        if (bytes >= kFourGiB)
            return 0;
        const uint64_t roomy = reusableSize(bytes);
        auto [memory, mapping] = reuseParked(address ? std::optional<uint64_t>(base) : std::nullopt, bytes);
        if (!memory && base) {
            dropParked(base, roomy);
            memory = LowMapping::at(base, roomy);
            if (!memory && roomy != bytes)
                memory = LowMapping::at(base, bytes);
        } else if (!memory && !address) {
            memory = LowMapping::anywhere(roomy);
            if (!memory && roomy != bytes)
                memory = LowMapping::anywhere(bytes);
            // Released memory goes only when it might make the room.
            if (!memory && parkedBytes_ >= bytes) {
                dropParked(0, kFourGiB);
                memory = LowMapping::anywhere(bytes);
            }
        }
        if (!memory)
            return 0;
        const uint32_t result = memory.address();
        addRegion(std::move(memory), RegionKind::Image, static_cast<uint32_t>(bytes), mapping, !address);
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
        const uint64_t bytes = region.memory.size();
        if (bytes <= kParkedPiece) {
            parked_.emplace(address, ParkedMemory{std::move(region.memory), region.serial, region.mapping, region.anywhere});
            parkedBytes_ += bytes;
            if (parkedBytes_ > kParkedLimit)
                dropParked(0, kFourGiB);
        }
        return true;
    }

    const Region* regionAt(uint32_t address) const
    {
        auto it = regions_.upper_bound(address);
        if (it == regions_.begin())
            return nullptr;
        --it;
        const Region& r = it->second;
        return uint64_t{address} < uint64_t{r.memory.address()} + r.size ? &r : nullptr;
    }

    const uint8_t* guestBytes(uint32_t address, uint32_t size) const
    {
        const Region* r = regionAt(address);
        if (!r || r->kind == RegionKind::Trap)
            return nullptr;
        const uint64_t end = uint64_t{r->memory.address()} + r->size;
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
        addRegion(std::move(memory), RegionKind::Argument, static_cast<uint32_t>(roundUpToPage(bytes.size())));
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
            out.push_back({address, r.memory.size(), r.serial, r.mapping, r.kind != RegionKind::Trap});
        for (const auto& [address, p] : parked_)
            out.push_back({address, p.memory.size(), p.serial, p.mapping, true, true});
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.address < b.address; });
        return out;
    }

    void dropReleased() { dropParked(0, kFourGiB); }

    uint64_t generation() const { return generation_; }
    host_detail::TrapArea trapArea() const { return trapArea_; }
    host_detail::StackArea stack() const { return stack_; }

private:
    void addRegion(LowMapping memory, RegionKind kind, uint32_t size, uint64_t mapping = 0, bool anywhere = false)
    {
        const uint32_t address = memory.address();
        const uint64_t serial = ++generation_;
        regions_.emplace(address, Region{std::move(memory), kind, serial, size, mapping ? mapping : serial, anywhere});
    }

    // Image memory is mapped in sizes of powers of two, so that the next
    // image at the same address most often fits into what the last one
    // released.
    static uint64_t reusableSize(uint64_t bytes)
    {
        return bytes > kParkedPiece ? bytes : std::max<uint64_t>(kAllocationGranularity, std::bit_ceil(bytes));
    }

    // Parked memory that fits, zeroed, with the name of its mapping; nothing
    // otherwise. With a base, only memory exactly there; without, the
    // smallest that the host itself had placed.
    std::pair<LowMapping, uint64_t> reuseParked(std::optional<uint64_t> base, uint64_t bytes)
    {
        auto it = parked_.end();
        if (base) {
            it = parked_.find(static_cast<uint32_t>(*base));
        } else {
            for (auto p = parked_.begin(); p != parked_.end(); ++p) {
                if (p->second.anywhere && p->second.memory.size() >= bytes
                    && (it == parked_.end() || p->second.memory.size() < it->second.memory.size()))
                    it = p;
            }
        }
        // Far larger memory is not handed out again: a guest CPU that maps
        // it pays for every page.
        if (it == parked_.end() || it->second.memory.size() < bytes
            || it->second.memory.size() > 4 * reusableSize(bytes))
            return {};
        ParkedMemory parked = std::move(it->second);
        parked_.erase(it);
        parkedBytes_ -= parked.memory.size();
        if (!parked.memory.zeroAgain()) {
            ++generation_;
            return {};
        }
        return {std::move(parked.memory), parked.mapping};
    }

    // Unmaps the parked memory that overlaps [base, base + bytes).
    void dropParked(uint64_t base, uint64_t bytes)
    {
        for (auto it = parked_.begin(); it != parked_.end();) {
            const uint64_t start = it->first;
            const uint64_t end = start + it->second.memory.size();
            if (start < base + bytes && base < end) {
                parkedBytes_ -= it->second.memory.size();
                it = parked_.erase(it);
                ++generation_;
            } else {
                ++it;
            }
        }
    }

    std::map<uint32_t, Region> regions_;
    std::map<uint32_t, ParkedMemory> parked_;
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

} // namespace pelizo::skin
