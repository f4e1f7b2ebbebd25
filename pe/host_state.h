// The image host's state, shared by its parts: guest memory
// (guest_memory.cpp), released memory kept for reuse (released_memory.cpp),
// and host modules with their trap addresses (image_host.cpp).
#pragma once

#include "pe/host_kernel.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <utility>
#include <vector>

namespace pelizo::pe::host_state {

inline constexpr uint64_t kFourGiB = 0x1'0000'0000ULL;
inline constexpr uint64_t kPage = 0x1000;
inline constexpr uint32_t kAllocationGranularity = 0x10000;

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
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1,
                       0);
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
        void* p = mmap(data_, size_, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                       0);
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

class Host {
public:
    Host();

    std::recursive_mutex mutex;

    // Guest memory (guest_memory.cpp).
    uint32_t allocate(uint32_t address, uint32_t size);
    std::map<uint32_t, Region>::const_iterator regionAt(uint32_t address) const;
    const uint8_t* guestBytes(uint32_t address, uint32_t size) const;
    uint32_t allocationSize(uint32_t address) const;
    size_t liveAllocations() const;
    uint32_t copy(std::span<const uint8_t> bytes);
    std::vector<host_detail::GuestRegion> regions() const;

    // Released memory (released_memory.cpp).
    bool release(uint32_t address);
    void dropReleased() { dropParked(); }

    // Host modules and traps (image_host.cpp).
    void registerModule(const std::string& dllName, std::vector<HostExport> exports);
    uint32_t moduleHandle(std::string_view name) const;
    const HostModule* module(uint32_t handle) const;
    std::optional<host_detail::TrapTarget> trapTarget(uint32_t address) const;

    uint64_t generation() const { return generation_; }
    host_detail::TrapArea trapArea() const { return trapArea_; }
    host_detail::StackArea stack() const { return stack_; }

private:
    Piece single(LowMapping memory, bool anywhere = false) { return {std::move(memory), ++mappings_, anywhere}; }
    void addRegion(std::vector<Piece> pieces, RegionKind kind, uint32_t address, uint32_t size);
    void addRegion(Piece piece, RegionKind kind, uint32_t address, uint32_t size);

    static uint64_t reusableSize(uint64_t bytes);
    std::vector<Piece> piecesAt(uint64_t base, uint64_t bytes);
    std::vector<Piece> pieceAnywhere(uint64_t bytes);
    void dropParked();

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

// The one host of the process.
Host& host();

} // namespace pelizo::pe::host_state
