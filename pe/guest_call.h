// Calls into a loaded 32-bit image: the routine at a guest address runs under
// an x86 emulator over the host's low memory, with stdcall arguments on a
// guest stack of its own. A call that reaches a host module's trap address
// runs the host routine and returns to the caller inside the image.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace pelizo::pe {

// What one call may spend: code run, counted in the bytes of the blocks of
// instructions it ran (so never more instructions than that), and time in the
// image (time in host routines counts only beyond its first 10 seconds).
// Zero bytes means no such budget.
struct CallLimits {
    uint64_t codeBytes = 60'000'000;
    uint64_t microseconds = 2'000'000;
};

// The routine's 32-bit result (EAX); none when it faulted (unmapped memory,
// an invalid instruction, a trap address without a routine), ran past its
// code budget or time limit, or was asked for while another guest call
// is running on this thread.
std::optional<uint32_t> callGuest(uint32_t address, std::span<const uint32_t> args, const CallLimits& limits);
// The same under the process's default limits (the loader's entry point
// calls, the skin's attach).
std::optional<uint32_t> callGuest(uint32_t address, std::span<const uint32_t> args);

// Closes the emulator with all it translated, and gives back its memory (a
// translation buffer of its own, and the emulator's tables): a program that
// calls into an image only now and then holds none of it in between. The
// next call opens a new emulator. Waits for a call running on another thread.
void releaseGuestCpu();

// CallLimits{} unless set. A harness that runs many untrusted images sets a
// smaller budget, so that images whose entry point loops cost it little.
CallLimits defaultCallLimits();
void setDefaultCallLimits(const CallLimits& limits);

} // namespace pelizo::pe
