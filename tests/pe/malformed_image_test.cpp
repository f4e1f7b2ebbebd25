// Malformed images: the real engine image with one field patched each. Every
// one fails to load and leaves no image memory behind; export tables that
// point outside the image make lookups fail, never read past it.
#include "pe/host_kernel.h"
#include "pe/module_loader.h"
#include "pe/pe_file.h"
#include "skin/engine_image.h"
#include "skin/skin_host.h"

#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

using namespace pelizo::pe;
using namespace pelizo::skin;
using namespace pelizo::test_images;

namespace {

// An address well past the end of the engine image whose top bit is clear, so it also stays
// positive when read as a signed 32-bit value.
constexpr uint32_t kOutside = 0x7FFFFFF0;

// One named change made to a parsed copy of the engine image; the name serves as both the printed
// parameter and the source of the test's name.
struct Patch {
    const char* name;
    std::function<void(PeFile&)> apply;
};

// gtest finds this through argument-dependent lookup and prints the patch's name in failure
// messages instead of the bytes of the struct.
void PrintTo(const Patch& patch, std::ostream* out) { *out << patch.name; }

// Offsets of the engine's structures in the file.
uint32_t firstSection(const PeFile& f) { return f.section(0); }
// Data directory indices follow the PE layout: 0 exports, 1 imports, 5 base relocations. Each
// helper turns the directory's address into a position in the file's bytes.
uint32_t relocations(const PeFile& f) { return f.offset(f.directoryAddress(5)); }
uint32_t importDescriptor(const PeFile& f) { return f.offset(f.directoryAddress(1)); }
// Field +16 of an import descriptor is the address of its import address table, so this is the
// table's first entry: a name's address, or an ordinal with bit 31 set.
uint32_t firstThunk(const PeFile& f) { return f.offset(f.u32(importDescriptor(f) + 16)); }
uint32_t exportDirectory(const PeFile& f) { return f.offset(f.directoryAddress(0)); }

const std::vector<Patch> kLoadFailures = {
    // The checks of load, in their order.
    {"shorter than the DOS header", [](PeFile& f) { f.bytes.resize(63); }},
    {"without MZ", [](PeFile& f) { f.bytes[1] = 'X'; }},
    {"NT headers cut short", [](PeFile& f) { f.bytes.resize(f.nt() + 247); }},
    {"without the PE signature", [](PeFile& f) { f.bytes[f.nt() + 1] = 'X'; }},
    {"not an executable image", [](PeFile& f) { f.set16(f.nt() + 22, f.u16(f.nt() + 22) & ~0x0002); }},
    {"section table cut short", [](PeFile& f) { f.set16(f.nt() + 6, 0xFFFF); }},
    {"image size 0",
     [](PeFile& f) {
         // With no sections left, no section bound can reject the image first, and the zero size
         // is what the check meets.
         f.set16(f.nt() + 6, 0);
         f.set32(f.nt() + 80, 0);
     }},
    // Bounds on the headers.
    {"negative e_lfanew", [](PeFile& f) { f.set32(0x3C, 0xFFFFFFF0); }},
    {"huge e_lfanew", [](PeFile& f) { f.set32(0x3C, 0x7FFFFFF0); }},
    {"section alignment 0", [](PeFile& f) { f.set32(f.nt() + 56, 0); }},
    {"image size beyond 256 MiB", [](PeFile& f) { f.set32(f.nt() + 80, 0x7FFFFFFF); }},
    {"section end wraps in 32 bits", [](PeFile& f) { f.set32(firstSection(f) + 12, 0xFFFFF000); }},
    {"section raw data past the file's end",
     [](PeFile& f) { f.set32(firstSection(f) + 20, static_cast<uint32_t>(f.bytes.size()) - 16); }},
    {"raw data offset plus size wraps in 32 bits", [](PeFile& f) { f.set32(firstSection(f) + 20, 0xFFFFFF00); }},
    {"entry point outside the image", [](PeFile& f) { f.set32(f.nt() + 40, kOutside); }},
    // Relocations.
    {"relocation directory outside the image", [](PeFile& f) { f.set32(f.directory(5), kOutside); }},
    {"relocation directory reaching past the image", [](PeFile& f) { f.set32(f.directory(5) + 4, kOutside); }},
    {"relocation block of size 0", [](PeFile& f) { f.set32(relocations(f) + 4, 0); }},
    {"relocation block shorter than its header", [](PeFile& f) { f.set32(relocations(f) + 4, 4); }},
    {"relocation block past the directory's end",
     [](PeFile& f) { f.set32(relocations(f) + 4, f.u32(f.directory(5) + 4) + 8); }},
    {"relocation target outside the image", [](PeFile& f) { f.set32(relocations(f), 0x7FFF0000); }},
    // Imports.
    {"import directory outside the image", [](PeFile& f) { f.set32(f.directory(1), kOutside); }},
    {"import DLL name outside the image", [](PeFile& f) { f.set32(importDescriptor(f) + 12, kOutside); }},
    {"import address table outside the image", [](PeFile& f) { f.set32(importDescriptor(f) + 16, kOutside); }},
    {"imported name outside the image", [](PeFile& f) { f.set32(firstThunk(f), kOutside); }},
    {"imported name without its end in the image", [](PeFile& f) { f.set32(firstThunk(f), f.imageSize() - 2); }},
    {"unknown DLL", [](PeFile& f) { f.bytes[f.offset(f.u32(importDescriptor(f) + 12))] = 'x'; }},
    {"unknown routine", [](PeFile& f) { f.bytes[f.offset(f.u32(firstThunk(f))) + 2] = 'x'; }},
    {"unknown ordinal", [](PeFile& f) { f.set32(firstThunk(f), 0x80000000 | 999); }},
};

// Registering the skin host before each case lets the engine's imports resolve, so only the
// patched field can make the load fail.
class MalformedImage : public ::testing::TestWithParam<Patch> {
protected:
    void SetUp() override { registerSkinHost(); }
};

TEST_P(MalformedImage, FailsToLoadAndHoldsNoMemory)
{
    // Each structure the patches aim at must exist in the unpatched engine; otherwise a patch
    // would write at offset 0 of the file and test nothing.
    PeFile file(engineImage());
    ASSERT_NE(relocations(file), 0u);
    ASSERT_NE(importDescriptor(file), 0u);
    ASSERT_NE(firstThunk(file), 0u);
    GetParam().apply(file);
    // Counted after patching, right before the load, so any image memory the failed load keeps
    // shows up as a difference.
    const size_t before = liveAllocations();
    ModuleLoader loader;
    EXPECT_FALSE(loader.load(file.bytes));
    EXPECT_EQ(loader.baseAddress(), 0u);
    EXPECT_EQ(liveAllocations(), before);
}

// gtest names may hold only letters, digits and underscores, so every other character becomes '_':
// "image size 0" gives image_size_0. The cast to unsigned char keeps isalnum defined for bytes
// above 127.
INSTANTIATE_TEST_SUITE_P(Engine, MalformedImage, ::testing::ValuesIn(kLoadFailures),
                         [](const ::testing::TestParamInfo<Patch>& row) {
                             std::string name;
                             for (const char* c = row.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// The two flags give the expected outcome of each lookup after the patch: true means that lookup
// must return 0.
struct ExportPatch {
    const char* name;
    std::function<void(PeFile&)> apply;
    bool nameFails;
    bool ordinalFails; // ordinal lookups do not read the name tables
};

// Damaged export tables must not stop the load; only the lookups through them fail.
TEST(MalformedExports, LookupsFailInsideTheImage)
{
    registerSkinHost();
    const std::vector<ExportPatch> patches = {
        {"export directory outside the image", [](PeFile& f) { f.set32(f.directory(0), kOutside); }, true, true},
        {"export directory without size", [](PeFile& f) { f.set32(f.directory(0) + 4, 0); }, true, true},
        {"address table outside the image", [](PeFile& f) { f.set32(exportDirectory(f) + 28, kOutside); }, true, true},
        {"no functions", [](PeFile& f) { f.set32(exportDirectory(f) + 20, 0); }, true, true},
        {"name pointers outside the image", [](PeFile& f) { f.set32(exportDirectory(f) + 32, kOutside); }, true, false},
        {"name ordinals outside the image", [](PeFile& f) { f.set32(exportDirectory(f) + 36, kOutside); }, true, false},
        {"name index past the functions", [](PeFile& f) { f.set16(f.offset(f.u32(exportDirectory(f) + 36)), 5); }, true,
         false},
        {"ordinal base past every ordinal", [](PeFile& f) { f.set32(exportDirectory(f) + 16, 0xFFFFFFFF); }, false,
         true},
    };
    // Each patch goes into a fresh copy of the engine, so no two patches combine.
    for (const ExportPatch& patch : patches) {
        SCOPED_TRACE(patch.name);
        PeFile file(engineImage());
        ASSERT_NE(exportDirectory(file), 0u);
        patch.apply(file);
        ModuleLoader loader;
        ASSERT_TRUE(loader.load(file.bytes));
        EXPECT_EQ(loader.procAddress("SkinH_AttachRes") == 0, patch.nameFails);
        // "1" is looked up as an ordinal. With the base raised to 0xFFFFFFFF, no ordinal can reach
        // an entry, while name lookups go through the name-ordinal table and still succeed.
        EXPECT_EQ(loader.procAddress("1") == 0, patch.ordinalFails);
        EXPECT_TRUE(loader.unload());
    }

    // So many names that the walk runs off the image's end: no answer, no overrun.
    PeFile file(engineImage());
    // Field +24 is the count of names. With 0x7FFFFFFF of them, the walk over name pointers
    // reaches the end of the image long before the count runs out.
    file.set32(exportDirectory(file) + 24, 0x7FFFFFFF);
    ModuleLoader loader;
    ASSERT_TRUE(loader.load(file.bytes));
    EXPECT_NE(loader.procAddress("SkinH_AttachRes"), 0u); // the first name still matches
    // An absent name makes the walk run on to the end of the image, and the lookup must stop there
    // with 0 rather than read past it.
    EXPECT_EQ(loader.procAddress("Missing"), 0u);
    loader.unload();
}

} // namespace
