// ModuleLoader and the image host with real PE32 images: the skin engine and
// the small probe images, run under the emulator.
#include "pe/module_loader.h"
#include "pe/guest_call.h"
#include "pe/host_kernel.h"
#include "pe/pe_file.h"
#include "skin/engine_image.h"
#include "skin/prepared_skin.h"
#include "skin/skin_data.h"
#include "skin/skin_engine.h"
#include "skin/skin_host.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/mman.h>

using namespace pelizo::pe;
using namespace pelizo::skin;
using namespace pelizo::test_images;

namespace {

std::vector<uint32_t>& notes()
{
    static std::vector<uint32_t> values;
    return values;
}

// Keeps an address range taken for the test's duration.
class Occupied {
public:
    Occupied(uint32_t address, uint32_t size) : size_(size)
    {
        dropReleasedMemory(); // what earlier tests released may still hold the range
        void* p = mmap(reinterpret_cast<void*>(uintptr_t{address}), size, PROT_NONE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        address_ = p == MAP_FAILED ? nullptr : p;
    }
    ~Occupied()
    {
        if (address_)
            munmap(address_, size_);
    }
    bool taken() const { return address_ != nullptr; }

private:
    void* address_ = nullptr;
    size_t size_;
};

class ModuleLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerSkinHost();
        registerHostModule("TestHost.DLL", {{"TestHost_Note", 1, [](const uint32_t* args) {
                                                 notes().push_back(args[0]);
                                                 return args[0] * 2;
                                             }}});
        notes().clear();
        liveBefore = liveAllocations();
    }

    size_t liveBefore = 0;
};

uint32_t call(uint32_t address, std::initializer_list<uint32_t> args, CallLimits limits = {})
{
    return callGuest(address, std::vector<uint32_t>(args), limits).value_or(0xDEADBEEF);
}

TEST_F(ModuleLoaderTest, LoadsAtPreferredAddressAndCallsInAndOut)
{
    ModuleLoader loader;
    const PeFile file(probeImage());
    ASSERT_TRUE(loader.load(probeImage()));
    EXPECT_EQ(loader.baseAddress(), file.imageBase());
    EXPECT_EQ(loader.entryPoint(), loader.baseAddress() + file.u32(file.nt() + 40));
    EXPECT_EQ(notes(), std::vector<uint32_t>{101}); // attach, with the test host reached by trap
    EXPECT_EQ(liveAllocations(), liveBefore + 1);

    EXPECT_EQ(call(loader.procAddress("Probe_Add"), {2, 40}), 42u);
    EXPECT_EQ(call(loader.procAddress("Probe_Note"), {7}), 15u); // host doubles, image adds one
    const uint32_t greeting = call(loader.procAddress("Probe_Greeting"), {});
    const uint8_t* text = guestBytes(greeting, 6);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(text), "probe");

    // Faults and runaways end the call without a result, and the next call works.
    EXPECT_FALSE(callGuest(loader.procAddress("Probe_Fault"), {}).has_value());
    EXPECT_FALSE(callGuest(loader.procAddress("Probe_Loop"), {}, CallLimits{300'000, 2'000'000}).has_value());
    // Without a code budget the time limit ends it.
    EXPECT_FALSE(callGuest(loader.procAddress("Probe_Loop"), {}, CallLimits{0, 50'000}).has_value());
    EXPECT_FALSE(callGuest(0, {}).has_value());
    EXPECT_EQ(call(loader.procAddress("Probe_Add"), {1, 1}), 2u);

    notes().clear();
    EXPECT_TRUE(loader.unload());
    EXPECT_EQ(notes(), std::vector<uint32_t>{100}); // detach
    EXPECT_EQ(loader.baseAddress(), 0u);
    EXPECT_EQ(loader.entryPoint(), 0u);
    EXPECT_EQ(liveAllocations(), liveBefore);
    EXPECT_TRUE(loader.unload());
}

TEST_F(ModuleLoaderTest, PreferredAddressTakenRelocatesEveryHighLow)
{
    for (auto image : {engineImage(), probeImage()}) {
        const PeFile file(image);
        const Occupied occupied(file.imageBase(), file.imageSize());
        ASSERT_TRUE(occupied.taken());
        ModuleLoader loader;
        ASSERT_TRUE(loader.load(image));
        const uint32_t base = loader.baseAddress();
        EXPECT_NE(base, file.imageBase());
        EXPECT_LT(uint64_t{base} + file.imageSize(), 0x1'0000'0000ULL);
        const uint32_t delta = base - file.imageBase();
        const std::vector<uint32_t> locations = file.highLowLocations();
        ASSERT_FALSE(locations.empty());
        for (uint32_t rva : locations) {
            uint32_t loaded = 0;
            std::memcpy(&loaded, hostPointer(base + rva), 4);
            EXPECT_EQ(loaded, file.u32(file.offset(rva)) + delta) << "at " << rva;
        }
        EXPECT_NE(loader.procAddress("SkinH_AttachRes"), 0u);
        EXPECT_TRUE(loader.unload());
    }
    // The relocated probe still finds its own data.
    const PeFile file(probeImage());
    const Occupied occupied(file.imageBase(), file.imageSize());
    ModuleLoader loader;
    ASSERT_TRUE(loader.load(probeImage()));
    const uint8_t* text = guestBytes(call(loader.procAddress("Probe_Greeting"), {}), 6);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(text), "probe");
    loader.unload();
    EXPECT_EQ(liveAllocations(), liveBefore);
}

TEST_F(ModuleLoaderTest, EntryRefusingAttachIsDetachedAndTheLoadFails)
{
    ModuleLoader loader;
    EXPECT_FALSE(loader.load(refuseImage()));
    EXPECT_EQ(notes(), (std::vector<uint32_t>{101, 100}));
    EXPECT_EQ(loader.baseAddress(), 0u);
    EXPECT_EQ(liveAllocations(), liveBefore);
}

// The emulator's translation buffer: an executable mapping of a gigabyte.
bool emulatorMapped()
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        unsigned long long from = 0, to = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%llx-%llx %4s", &from, &to, perms) == 3 && std::string(perms) == "rwxp"
            && to - from >= (1ull << 29))
            return true;
    }
    return false;
}

TEST_F(ModuleLoaderTest, ARestingEmulatorGivesItsMemoryBackAndOpensAgain)
{
    ModuleLoader loader;
    ASSERT_TRUE(loader.load(probeImage()));
    EXPECT_EQ(call(loader.procAddress("Probe_Add"), {2, 40}), 42u);
    EXPECT_TRUE(emulatorMapped());
    releaseGuestCpu();
    EXPECT_FALSE(emulatorMapped());
    releaseGuestCpu(); // twice is harmless
    // The next call maps the image, the host's traps and the stack again.
    EXPECT_EQ(call(loader.procAddress("Probe_Add"), {2, 40}), 42u);
    EXPECT_EQ(call(loader.procAddress("Probe_Note"), {7}), 15u);
    // An image loaded again while it rests runs when it opens.
    releaseGuestCpu();
    ASSERT_TRUE(loader.unload());
    ASSERT_TRUE(loader.load(probeImage()));
    EXPECT_EQ(call(loader.procAddress("Probe_Add"), {1, 1}), 2u);
    loader.unload();
}

TEST_F(ModuleLoaderTest, AnotherImageAtTheSameAddressRunsItsOwnCode)
{
    // probe and refuse share their layout and preferred address; only their
    // entry points' code differs. Nothing translated for the first may run
    // for the second.
    ModuleLoader loader;
    ASSERT_TRUE(loader.load(probeImage()));
    const uint32_t first = loader.baseAddress();
    ASSERT_TRUE(loader.unload());
    notes().clear();
    EXPECT_FALSE(loader.load(refuseImage()));
    EXPECT_EQ(notes(), (std::vector<uint32_t>{101, 100}));
    ASSERT_TRUE(loader.load(probeImage()));
    EXPECT_EQ(loader.baseAddress(), first);
    loader.unload();
}

TEST_F(ModuleLoaderTest, RunawayEntryFailsTheLoad)
{
    ModuleLoader loader;
    EXPECT_FALSE(loader.load(runawayImage()));
    EXPECT_EQ(loader.baseAddress(), 0u);
    EXPECT_EQ(liveAllocations(), liveBefore);
}

TEST_F(ModuleLoaderTest, ProcAddressByNameAndOrdinal)
{
    ModuleLoader loader;
    ASSERT_TRUE(loader.load(probeImage()));
    const std::vector<std::string> names = {"Probe_Add",  "Probe_Note",     "Probe_Fault",
                                            "Probe_Loop", "Probe_Greeting", "SkinH_AttachRes"};
    std::set<uint32_t> byName;
    for (const auto& name : names) {
        const uint32_t address = loader.procAddress(name);
        EXPECT_GT(address, loader.baseAddress()) << name;
        byName.insert(address);
    }
    EXPECT_EQ(byName.size(), names.size());
    std::set<uint32_t> byOrdinal;
    for (size_t ordinal = 1; ordinal <= names.size(); ++ordinal)
        byOrdinal.insert(loader.procAddress(std::to_string(ordinal)));
    EXPECT_EQ(byOrdinal, byName);

    EXPECT_EQ(loader.procAddress("skinh_attachres"), 0u);
    EXPECT_EQ(loader.procAddress("PROBE_ADD"), 0u);
    EXPECT_EQ(loader.procAddress("Probe_Ad"), 0u);
    for (const char* notOrdinal : {"01", "012", "+1", "1 ", ""})
        EXPECT_EQ(loader.procAddress(notOrdinal), 0u) << notOrdinal;
    for (const char* outside : {"0", "7", "-1", "2147483647", "99999999999"})
        EXPECT_EQ(loader.procAddress(outside), 0u) << outside;
    loader.unload();

    ModuleLoader engine;
    ASSERT_TRUE(engine.load(engineImage()));
    EXPECT_NE(engine.procAddress("SkinH_AttachRes"), 0u);
    EXPECT_EQ(engine.procAddress("1"), engine.procAddress("SkinH_AttachRes"));
    EXPECT_EQ(engine.procAddress("01"), 0u);
    EXPECT_EQ(engine.procAddress("skinh_attachres"), 0u);
    engine.unload();
    EXPECT_EQ(engine.procAddress("SkinH_AttachRes"), 0u);
}

TEST_F(ModuleLoaderTest, SecondLoadUnloadsTheFirst)
{
    ModuleLoader loader;
    ASSERT_TRUE(loader.load(probeImage()));
    const uint32_t first = loader.baseAddress();
    notes().clear();
    ASSERT_TRUE(loader.load(probeImage()));
    EXPECT_EQ(notes(), (std::vector<uint32_t>{100, 101})); // the first detached before the second attached
    EXPECT_EQ(liveAllocations(), liveBefore + 1);
    EXPECT_EQ(loader.baseAddress(), first); // its preferred address was free again

    // A failed load after a loaded one leaves nothing held either.
    EXPECT_FALSE(loader.load(std::span<const uint8_t>(probeImage().data(), 10)));
    EXPECT_EQ(loader.baseAddress(), 0u);
    EXPECT_EQ(liveAllocations(), liveBefore);
}

TEST_F(ModuleLoaderTest, CopiesShareTheImageAndDestroyingOneKeepsIt)
{
    ModuleLoader loader;
    ASSERT_TRUE(loader.load(probeImage()));
    {
        ModuleLoader copy = loader;
        EXPECT_EQ(copy.baseAddress(), loader.baseAddress());
        EXPECT_EQ(copy.procAddress("Probe_Add"), loader.procAddress("Probe_Add"));
    }
    EXPECT_EQ(liveAllocations(), liveBefore + 1);
    EXPECT_EQ(call(loader.procAddress("Probe_Add"), {3, 4}), 7u);

    // After one copy released the image the other reads nothing of it.
    ModuleLoader copy = loader;
    ASSERT_TRUE(loader.unload());
    EXPECT_EQ(copy.procAddress("Probe_Add"), 0u);
    EXPECT_EQ(copy.entryPoint(), 0u);
    EXPECT_FALSE(copy.unload());
    EXPECT_EQ(liveAllocations(), liveBefore);
}

TEST_F(ModuleLoaderTest, ImportResolverIsAskedFirst)
{
    std::vector<std::string> asked;
    ModuleLoader loader;
    const auto resolver = [&](std::string_view dll, std::string_view routine, uint32_t value) -> uint32_t {
        asked.push_back(std::string(dll) + "!" + std::string(routine) + "#" + std::to_string(value));
        return 0; // the host supplies every routine
    };
    ASSERT_TRUE(loader.load(probeImage(), resolver, 77));
    EXPECT_NE(std::find(asked.begin(), asked.end(), "testhost.dll!TestHost_Note#77"), asked.end());
    EXPECT_NE(std::find(asked.begin(), asked.end(), "skinhost.dll!SkinHost_Commit#77"), asked.end());
    loader.unload();

    // A resolver's answer is taken as is: every import here leads to
    // unmapped memory, so the entry point faults and the load fails.
    const auto wrong = [](std::string_view, std::string_view, uint32_t) -> uint32_t { return 0x10; };
    EXPECT_FALSE(loader.load(probeImage(), wrong));
    EXPECT_EQ(liveAllocations(), liveBefore);
}

TEST_F(ModuleLoaderTest, GuestBytesOnlyInsideHandedOutMemory)
{
    ModuleLoader loader;
    ASSERT_TRUE(loader.load(probeImage()));
    const uint32_t base = loader.baseAddress();
    const uint32_t size = allocationSize(base);
    ASSERT_GT(size, 0u);
    EXPECT_NE(guestBytes(base, size), nullptr);
    EXPECT_EQ(guestBytes(base + size - 2, 4), nullptr);
    EXPECT_EQ(guestBytes(base - 4, 4), nullptr);
    EXPECT_EQ(guestBytes(16, 4), nullptr);
    EXPECT_EQ(guestBytes(0xFFFFFFFE, 4), nullptr);
    loader.unload();
    EXPECT_EQ(guestBytes(base, 4), nullptr);
}

TEST_F(ModuleLoaderTest, ReleasedMemoryComesBackZeroedAndOnlyAsFarAsAsked)
{
    // Each request is checked, filled and released before the next: fresh
    // memory; the same address, smaller; inside the released memory at
    // another address; and reaching past it.
    constexpr uint32_t kBase = 0x2F000000;
    struct Request {
        uint32_t offset;
        uint32_t size;
    };
    for (const auto [offset, size] : {Request{0, 0x20000}, {0, 0x1000}, {0x10000, 0x8000}, {0x10000, 0x20000}}) {
        SCOPED_TRACE(testing::Message() << "at +" << std::hex << offset << ", " << size << " bytes");
        const uint32_t address = VirtualAlloc(kBase + offset, size, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
        ASSERT_EQ(address, kBase + offset);
        EXPECT_EQ(allocationSize(address), size);
        EXPECT_EQ(guestBytes(address + size, 4), nullptr);
        if (offset) {
            EXPECT_EQ(guestBytes(kBase, 4), nullptr);
        }
        const uint8_t* bytes = guestBytes(address, size);
        ASSERT_NE(bytes, nullptr);
        EXPECT_TRUE(std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; }));
        std::memset(hostPointer(address), 0xCC, size);
        ASSERT_TRUE(VirtualFree(address, 0, MEM_RELEASE));
        EXPECT_EQ(guestBytes(address, 4), nullptr);
    }
    EXPECT_EQ(liveAllocations(), liveBefore);
}

TEST_F(ModuleLoaderTest, HostModulesByNameWithoutRegardToCase)
{
    const uint32_t module = LoadLibraryA("SKINHOST.dll");
    ASSERT_NE(module, 0u);
    EXPECT_EQ(module, LoadLibraryA("skinhost.DLL"));
    EXPECT_NE(GetProcAddress(module, "SkinHost_Commit"), 0u);
    EXPECT_EQ(GetProcAddress(module, "skinhost_commit"), 0u);
    EXPECT_EQ(GetProcAddress(module, uint16_t{1}), GetProcAddress(module, "SkinHost_Begin"));
    EXPECT_EQ(GetProcAddress(module, uint16_t{9}), 0u);
    EXPECT_EQ(LoadLibraryA("kernel32.dll"), 0u);
    EXPECT_EQ(GetProcAddress(0, "SkinHost_Commit"), 0u);
}

TEST_F(ModuleLoaderTest, AttachSkinHandsBytesAndPasswordToTheExportAndReturnsTheCommit)
{
    // The global loader with an image that has no such export: no call.
    ModuleLoader& global = skinEngine();
    global.unload();
    AttachedSkin attached = attachSkin({});
    EXPECT_EQ(attached.answer, 0u);
    EXPECT_FALSE(attached.output);

    ASSERT_TRUE(global.load(probeImage()));
    const std::string style = "QWidget { color: red; }";
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(style.data()), style.size());
    attached = attachSkin(bytes, "pw", 5, 0x123456, 0);
    EXPECT_EQ(attached.answer, 1u);
    ASSERT_TRUE(attached.output);
    EXPECT_EQ(attached.output->colours, (std::vector<std::pair<uint32_t, uint32_t>>{{5, 0x123456}}));
    EXPECT_EQ(attached.output->styleSheet, style + "pw");

    // Each attach returns its own commit, nothing of the one before.
    attached = attachSkin(bytes, {}, 7, 0xABCDEF, 0);
    EXPECT_EQ(attached.answer, 1u);
    ASSERT_TRUE(attached.output);
    EXPECT_EQ(attached.output->colours, (std::vector<std::pair<uint32_t, uint32_t>>{{7, 0xABCDEF}}));
    EXPECT_EQ(attached.output->styleSheet, style); // no password: a null pointer
    EXPECT_FALSE(takeCommittedSkin());             // handed over, not kept
    global.unload();

    // The engine itself refuses data that is not a skin, and commits nothing.
    ASSERT_TRUE(loadSkinEngine());
    const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const std::span<const uint8_t> refused : {std::span<const uint8_t>(junk), std::span<const uint8_t>()}) {
        attached = attachSkin(refused);
        EXPECT_EQ(attached.answer, 0u);
        EXPECT_FALSE(attached.output);
    }
    global.unload();
}

TEST_F(ModuleLoaderTest, PreparedSkinKeepsWhatTheEngineCommittedForTheCaller)
{
    // What a direct attach of the default skin returns...
    ASSERT_TRUE(loadSkinEngine());
    const AttachedSkin direct = attachSkin(skinData(0));
    ASSERT_EQ(direct.answer, 1u);
    ASSERT_TRUE(direct.output);
    skinEngine().unload();

    // ...a prepared skin keeps, after loading the engine itself.
    PreparedSkinResult prepared = PreparedSkin(skinData(0)).take();
    EXPECT_TRUE(prepared.loaded);
    EXPECT_EQ(prepared.attached, 1u);
    ASSERT_TRUE(prepared.output);
    EXPECT_FALSE(prepared.output->styleSheet.empty());
    EXPECT_EQ(prepared.output->colours, direct.output->colours);
    EXPECT_EQ(prepared.output->styleSheet, direct.output->styleSheet);

    // Data that is not a skin: the engine refuses it and nothing is kept.
    const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    prepared = PreparedSkin(junk).take();
    EXPECT_TRUE(prepared.loaded);
    EXPECT_EQ(prepared.attached, 0u);
    EXPECT_FALSE(prepared.output);

    // One never taken is waited for, and leaves no commit behind: the next
    // attach returns its own.
    {
        const PreparedSkin untaken(skinData(1));
    }
    const AttachedSkin after = attachSkin(skinData(0));
    EXPECT_EQ(after.answer, 1u);
    ASSERT_TRUE(after.output);
    EXPECT_EQ(after.output->styleSheet, direct.output->styleSheet);
    skinEngine().unload();
}

} // namespace
