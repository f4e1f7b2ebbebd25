#include "pe/guest_call.h"

#include "pe/host_kernel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unicorn/unicorn.h>
#include <vector>

namespace pelizo::pe {
namespace {

using Clock = std::chrono::steady_clock;
constexpr Clock::duration kHostAllowance = std::chrono::seconds(10);

struct EngineClose {
    void operator()(uc_engine* uc) const { uc_close(uc); }
};
using Engine = std::unique_ptr<uc_engine, EngineClose>;

// One emulator for the run, its memory kept in step with the host's regions.
// Guest addresses are host addresses: the regions are mapped by pointer.
class GuestCpu {
public:
    // The host is set up first, so that it is torn down after the emulator
    // that maps its memory.
    GuestCpu() { host_detail::trapArea(); }

    std::optional<uint32_t> call(uint32_t address, std::span<const uint32_t> args, const CallLimits& limits)
    {
        if (!ready() || !syncMemory())
            return std::nullopt;
        const host_detail::StackArea stack = host_detail::guestStack();
        const uint32_t sentinel = host_detail::trapArea().address;
        // Arguments right to left, then the return address: a stdcall frame.
        const uint32_t frameSize = 4 * static_cast<uint32_t>(args.size() + 1);
        if (args.size() > 64 || stack.top - stack.bottom < frameSize + 64)
            return std::nullopt;
        uint32_t esp = (stack.top - 16 - frameSize) & ~0xFu;
        std::memcpy(hostPointer(esp), &sentinel, 4);
        if (!args.empty())
            std::memcpy(hostPointer(esp + 4), args.data(), args.size() * 4);

        const uint32_t zero = 0;
        const uint32_t flags = 0x202; // interrupts on, direction flag clear
        for (int reg : {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_ESI, UC_X86_REG_EDI,
                        UC_X86_REG_EBP})
            uc_reg_write(uc_.get(), reg, &zero);
        uc_reg_write(uc_.get(), UC_X86_REG_EFLAGS, &flags);
        uc_reg_write(uc_.get(), UC_X86_REG_ESP, &esp);

        fault_ = false;
        started_ = Clock::now();
        hostTime_ = Clock::duration::zero();
        timeLimit_ = std::chrono::microseconds(limits.microseconds);
        codeBudget_ = limits.codeBytes ? limits.codeBytes : UINT64_MAX;
        codeRun_ = 0;
        blocksRun_ = 0;
        // No timeout or instruction count of the emulator's own: its clock
        // would also count the time host routines take (applying a skin to
        // every window), and it counts instructions with a hook on every one,
        // which took a third of a skin's attach. Both limits are kept by the
        // block hook instead.
        const uc_err err = uc_emu_start(uc_.get(), address, sentinel, 0, 0);
        uint32_t eip = 0;
        uint32_t eax = 0;
        uc_reg_read(uc_.get(), UC_X86_REG_EIP, &eip);
        // A block translated at the stop may not have run its hook.
        markRan(eip, 1);
        uc_reg_read(uc_.get(), UC_X86_REG_EAX, &eax);
        // Stopped anywhere but at the sentinel: the budget or the time ran out.
        if (err != UC_ERR_OK || fault_ || eip != sentinel)
            return std::nullopt;
        return eax;
    }

    void release()
    {
        uc_.reset();
        ranPages_.reset();
        mapped_.clear();
        generation_ = UINT64_MAX; // a new emulator maps every region again
    }

private:
    bool ready()
    {
        if (uc_)
            return true;
        const host_detail::TrapArea trap = host_detail::trapArea();
        if (!trap.address || !host_detail::guestStack().top)
            return false;
        uc_engine* raw = nullptr;
        if (uc_open(UC_ARCH_X86, UC_MODE_32, &raw) != UC_ERR_OK)
            return false;
        Engine engine(raw);
        uc_hook hook = 0;
        if (uc_hook_add(engine.get(), &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&GuestCpu::onTrap), this,
                        uint64_t{trap.address}, uint64_t{trap.address} + trap.size - 1)
            != UC_ERR_OK)
            return false;
        // Every block, wherever it lies (begin > end means everywhere).
        if (uc_hook_add(engine.get(), &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(&GuestCpu::onBlock), this, 1, 0)
            != UC_ERR_OK)
            return false;
        // Zeroed pages from the system, not written: only the pages of the
        // bitmap that guest code reaches ever become memory.
        ranPages_.reset(static_cast<uint64_t*>(std::calloc(kPageWords, sizeof(uint64_t))));
        if (!ranPages_)
            return false;
        uc_ = std::move(engine);
        return true;
    }

    // Maps what the host handed out since the last call and unmaps what it
    // took back, so a guest never reaches memory that is no longer there.
    // Memory handed out again (the same mapping under a new serial) only
    // loses its translations, so a new image at a released one's address
    // never runs the old code. Before anything is unmapped every translation
    // goes: unicorn 2.0 keeps translations whose pages were unmapped, and
    // crashes in page_collection_lock when later code writes near one of
    // them. That flush clears the whole translation buffer (a gigabyte), which
    // is why the host keeps released image memory mapped for reuse.
    bool syncMemory()
    {
        const uint64_t generation = host_detail::regionGeneration();
        if (generation == generation_)
            return true;
        std::map<uint32_t, host_detail::GuestRegion> wanted;
        for (const host_detail::GuestRegion& r : host_detail::guestRegions())
            wanted.emplace(r.address, r);
        bool flushed = false;
        for (auto it = mapped_.begin(); it != mapped_.end();) {
            host_detail::GuestRegion& have = it->second;
            const auto w = wanted.find(it->first);
            if (w == wanted.end() || w->second.mapping != have.mapping || w->second.size != have.size
                || w->second.writable != have.writable) {
                if (!flushed) {
                    uc_ctl(uc_.get(), UC_CTL_WRITE(UC_CTL_TB_FLUSH, 0));
                    std::memset(ranPages_.get(), 0, kPageWords * sizeof(uint64_t));
                }
                flushed = true;
                uc_mem_unmap(uc_.get(), have.address, have.size);
                it = mapped_.erase(it);
                continue;
            }
            if (w->second.serial != have.serial) {
                if (!flushed)
                    dropTranslationsIn(have.address, have.size);
                have.serial = w->second.serial;
            }
            ++it;
        }
        for (const auto& [address, region] : wanted) {
            // Released memory stays mapped only so that unmapping it costs
            // no flush; memory released before any call needs no mapping.
            if (region.released || mapped_.count(address))
                continue;
            const uint32_t protection = region.writable ? UC_PROT_ALL : UC_PROT_READ | UC_PROT_EXEC;
            if (uc_mem_map_ptr(uc_.get(), address, region.size, protection, hostPointer(address)) != UC_ERR_OK)
                return false;
            mapped_.emplace(address, region);
        }
        generation_ = generation;
        return true;
    }

    // Pages that guest code ran from since their translations were last
    // dropped: only they can hold translations (a block is translated when
    // it is about to run), so memory handed out again loses translations
    // page by page instead of over its whole size.
    static constexpr size_t kPageWords = (size_t{1} << 20) / 64;

    void markRan(uint64_t address, uint32_t size)
    {
        const uint64_t last = address + (size ? size - 1 : 0);
        for (uint64_t page : {address >> 12, last >> 12})
            if (page < (uint64_t{1} << 20))
                ranPages_[page / 64] |= uint64_t{1} << (page % 64);
    }

    void dropTranslationsIn(uint32_t address, uint32_t size)
    {
        const uint64_t first = address >> 12;
        const uint64_t end = (uint64_t{address} + size + 0xFFF) >> 12;
        for (uint64_t page = first; page < end;) {
            if (!(ranPages_[page / 64] >> (page % 64) & 1)) {
                ++page;
                continue;
            }
            uint64_t runEnd = page;
            while (runEnd < end && (ranPages_[runEnd / 64] >> (runEnd % 64) & 1)) {
                ranPages_[runEnd / 64] &= ~(uint64_t{1} << (runEnd % 64));
                ++runEnd;
            }
            uc_ctl_remove_cache(uc_.get(), page << 12, runEnd << 12);
            page = runEnd;
        }
    }

    // The code budget counts the bytes of every block run. The time limit
    // counts the guest's own time, and host routines' time beyond
    // kHostAllowance, so that an image calling a slow routine over and over
    // still ends; reading the clock costs more than most blocks take to run,
    // so it is read once every kBlocksPerClockRead blocks.
    static constexpr uint64_t kBlocksPerClockRead = 4096;

    static void onBlock(uc_engine* uc, uint64_t address, uint32_t size, void* self)
    {
        auto* cpu = static_cast<GuestCpu*>(self);
        cpu->markRan(address, size);
        cpu->codeRun_ += size ? size : 1;
        bool over = cpu->codeRun_ > cpu->codeBudget_;
        if (!over && ++cpu->blocksRun_ % kBlocksPerClockRead == 0) {
            const Clock::duration excused = std::min<Clock::duration>(cpu->hostTime_, kHostAllowance);
            over = Clock::now() - cpu->started_ - excused > cpu->timeLimit_;
        }
        if (over) {
            cpu->fault_ = true;
            uc_emu_stop(uc);
        }
    }

    static void onTrap(uc_engine* uc, uint64_t address, uint32_t /*size*/, void* self)
    {
        auto* cpu = static_cast<GuestCpu*>(self);
        if (address == host_detail::trapArea().address)
            return; // the return sentinel: uc_emu_start stops here by itself
        const auto target = host_detail::trapTarget(static_cast<uint32_t>(address));
        uint32_t esp = 0;
        uc_reg_read(uc, UC_X86_REG_ESP, &esp);
        const uint32_t frameSize = 4 * static_cast<uint32_t>(target ? target->argCount + 1 : 1);
        const uint8_t* frame = target ? guestBytes(esp, frameSize) : nullptr;
        if (!frame) {
            cpu->fault_ = true;
            uc_emu_stop(uc);
            return;
        }
        uint32_t returnAddress = 0;
        std::memcpy(&returnAddress, frame, 4);
        std::vector<uint32_t> args(static_cast<size_t>(target->argCount) + 1, 0);
        if (target->argCount > 0)
            std::memcpy(args.data(), frame + 4, static_cast<size_t>(target->argCount) * 4);
        uint32_t result = 0;
        const Clock::time_point hostStart = Clock::now();
        try {
            result = target->function(args.data());
            cpu->hostTime_ += Clock::now() - hostStart;
        } catch (...) {
            // Nothing may unwind through the emulator.
            cpu->fault_ = true;
            uc_emu_stop(uc);
            return;
        }
        esp += frameSize; // the callee pops its arguments
        uc_reg_write(uc, UC_X86_REG_EAX, &result);
        uc_reg_write(uc, UC_X86_REG_ESP, &esp);
        uc_reg_write(uc, UC_X86_REG_EIP, &returnAddress);
    }

    Engine uc_;
    struct FreeBitmap {
        void operator()(uint64_t* words) const { std::free(words); }
    };
    std::unique_ptr<uint64_t[], FreeBitmap> ranPages_; // one bit for each 4 KB page below 4 GiB
    std::map<uint32_t, host_detail::GuestRegion> mapped_;
    uint64_t generation_ = 0;
    bool fault_ = false;
    Clock::time_point started_;
    Clock::duration hostTime_{};
    Clock::duration timeLimit_{};
    uint64_t codeBudget_ = UINT64_MAX;
    uint64_t codeRun_ = 0;
    uint64_t blocksRun_ = 0;
};

std::mutex cpuMutex;
thread_local bool insideCall = false;
std::atomic<uint64_t> defaultCodeBytes{CallLimits{}.codeBytes};
std::atomic<uint64_t> defaultMicroseconds{CallLimits{}.microseconds};

GuestCpu& cpu()
{
    static GuestCpu instance;
    return instance;
}

} // namespace

void releaseGuestCpu()
{
    if (insideCall)
        return; // from a host routine, under the emulator
    std::lock_guard lock(cpuMutex);
    cpu().release();
}

CallLimits defaultCallLimits() { return {defaultCodeBytes.load(), defaultMicroseconds.load()}; }

void setDefaultCallLimits(const CallLimits& limits)
{
    defaultCodeBytes = limits.codeBytes;
    defaultMicroseconds = limits.microseconds;
}

std::optional<uint32_t> callGuest(uint32_t address, std::span<const uint32_t> args)
{
    return callGuest(address, args, defaultCallLimits());
}

std::optional<uint32_t> callGuest(uint32_t address, std::span<const uint32_t> args, const CallLimits& limits)
{
    // A host routine that calls back into the guest would re-enter the
    // emulator, which does not nest.
    if (insideCall)
        return std::nullopt;
    std::lock_guard lock(cpuMutex);
    insideCall = true;
    std::optional<uint32_t> result;
    try {
        result = cpu().call(address, args, limits);
    } catch (...) {
        result.reset();
    }
    insideCall = false;
    return result;
}

} // namespace pelizo::pe
