// The image host's memory and module routines, as a loaded image's loader
// calls them: VirtualAlloc, VirtualFree, LoadLibraryA and GetProcAddress.
//
// All memory the host hands out lies below 4 GiB, so that a 32-bit guest
// address is the host address of the same byte. What the guest may touch is
// what the host handed out: image memory (VirtualAlloc), the guest stack,
// argument copies (guestCopy) and the page of trap addresses, and released
// image memory the host keeps mapped for the next image at its address.
// Host routines see only the first four (guestBytes).
#pragma once

#include "pe/image_host.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace pelizo::pe {

constexpr uint32_t MEM_COMMIT = 0x1000;
constexpr uint32_t MEM_RESERVE = 0x2000;
constexpr uint32_t MEM_RELEASE = 0x8000;
constexpr uint32_t PAGE_EXECUTE_READWRITE = 0x40;

// Zero-filled, readable, writable and executable memory of at least size
// bytes. With an address, exactly there (rounded down to 64 KiB as Windows
// does) or nothing when any of it is taken; with 0, wherever there is room
// below 4 GiB. Returns the memory's address, 0 on failure.
uint32_t VirtualAlloc(uint32_t address, uint32_t size, uint32_t allocationType, uint32_t protect);

// Releases memory VirtualAlloc returned: address must be its start, size 0
// and freeType MEM_RELEASE. False otherwise.
bool VirtualFree(uint32_t address, uint32_t size, uint32_t freeType);

// The handle of a registered host module (names compare without regard to
// case), 0 for any other name.
uint32_t LoadLibraryA(std::string_view name);

// The trap address of a host module's routine, by exact name or by ordinal
// (1 for the first routine registered, and so on); 0 when there is none.
uint32_t GetProcAddress(uint32_t module, std::string_view name);
uint32_t GetProcAddress(uint32_t module, uint16_t ordinal);

// Bytes of the VirtualAlloc memory that starts at address, 0 when no such
// memory is held.
uint32_t allocationSize(uint32_t address);

// Number of VirtualAlloc memories currently held.
size_t liveAllocations();

// Released memory stays mapped for the next VirtualAlloc at the same address
// (see released_memory.cpp). This unmaps it, for a caller that needs the
// address range for a mapping of its own.
void dropReleasedMemory();

// A guest address holding a copy of bytes, valid for the rest of the run
// (a guest may keep the pointer it was given). Equal contents share one copy.
// 0 when bytes are empty or no memory is left below 4 GiB.
uint32_t guestCopy(std::span<const uint8_t> bytes);

// The host pointer for a guest address (the same number).
inline uint8_t* hostPointer(uint32_t address) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address)); }

// What the CPU needs of the host. Not for image code.
namespace host_detail {

struct GuestRegion {
    uint32_t address = 0;
    uint32_t size = 0;     // of the mapping, which may be more than was handed out
    uint64_t serial = 0;   // new whenever the memory is handed out, even again
    uint64_t mapping = 0;  // names the mapping: the same while its pages stay mapped
    bool writable = true;  // the trap page is not
    bool released = false; // kept for reuse only: the guest needs it mapped no more
};

// Every region the guest may touch (with released image memory the host
// still keeps for reuse), and a number that changes whenever that set
// changes.
std::vector<GuestRegion> guestRegions();
uint64_t regionGeneration();

struct TrapArea {
    uint32_t address = 0; // first byte; the return sentinel lives here
    uint32_t size = 0;
};
TrapArea trapArea();

struct StackArea {
    uint32_t bottom = 0;
    uint32_t top = 0; // one past the last byte
};
StackArea guestStack();

// The host routine behind a trap address.
struct TrapTarget {
    HostFunction function;
    int argCount = 0;
};
std::optional<TrapTarget> trapTarget(uint32_t address);

} // namespace host_detail

} // namespace pelizo::pe
