// pelizo-cli image end to end: the real CLI on the engine image the build
// made, and on a file that is no image.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace {

struct CommandRun {
    int exitCode = -1;
    std::string out;
};

CommandRun cli(const std::string& args)
{
    CommandRun r;
    FILE* pipe = popen((std::string(PELIZO_CLI) + " image " + args + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        r.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The number after "key": in a one-line JSON object.
std::string member(const std::string& json, const std::string& key)
{
    const auto at = json.find("\"" + key + "\": ");
    if (at == std::string::npos)
        return {};
    const auto start = at + key.size() + 4;
    return json.substr(start, json.find_first_of(",}", start) - start);
}

const std::string kEngine = PELIZO_ENGINE_DLL;

TEST(CliImage, EngineImageLoadsWithItsExport)
{
    CommandRun r = cli(kEngine + " --proc SkinH_AttachRes --proc 1 --proc 01 --proc skinh_attachres --call Missing");
    EXPECT_EQ(r.exitCode, 0);
    const std::string base = member(r.out, "baseAddress");
    const std::string proc = member(r.out, "SkinH_AttachRes");
    EXPECT_EQ(r.out.rfind("{\"loaded\": true, \"relocated\": false, \"baseAddress\": 268435456, \"entryPoint\": ", 0),
              0u)
        << r.out;
    EXPECT_NE(proc, "0");
    EXPECT_EQ(member(r.out, "1"), proc);
    EXPECT_EQ(member(r.out, "01"), "0");
    EXPECT_EQ(member(r.out, "skinh_attachres"), "0");
    EXPECT_EQ(member(r.out, "call"), "null") << r.out; // no such export to call
    EXPECT_EQ(r.out.back(), '\n');

    r = cli(kEngine + " --occupy-preferred --proc SkinH_AttachRes --call SkinH_AttachRes");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.rfind("{\"loaded\": true, \"relocated\": true, ", 0), 0u) << r.out;
    EXPECT_NE(member(r.out, "baseAddress"), "268435456");
    EXPECT_EQ(member(r.out, "call"), "0") << r.out; // no skin data: refused
}

TEST(CliImage, NotAnImageAndBadArguments)
{
    const auto path = std::filesystem::temp_directory_path() / ("pelizo-not-an-image-" + std::to_string(getpid()));
    std::ofstream(path) << "MZ but nothing else";
    CommandRun r = cli(path.string() + " --proc SkinH_AttachRes --call SkinH_AttachRes");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "{\"loaded\": false, \"relocated\": false, \"baseAddress\": 0, \"entryPoint\": 0, "
                     "\"procs\": {\"SkinH_AttachRes\": 0}, \"call\": null}\n");
    std::filesystem::remove(path);

    EXPECT_EQ(cli("").exitCode, 2);
    EXPECT_EQ(cli(path.string()).exitCode, 2); // no such file any more
    EXPECT_EQ(cli(kEngine + " --proc").exitCode, 2);
    EXPECT_EQ(cli(kEngine + " --bogus").exitCode, 2);
    EXPECT_EQ(cli(kEngine + " " + kEngine).exitCode, 2);
}

uint32_t le32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(b.at(at + static_cast<size_t>(i)));
    return v;
}

// The engine image with its entry point's first instruction replaced by a
// far jump through a register, a form the emulator cannot translate and ends
// its process on.
TEST(CliImage, ImageTheEmulatorCannotRunLeavesTheCommandStanding)
{
    std::ifstream in(kEngine, std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t pe = le32(image, 0x3C);
    const uint32_t entry = le32(image, pe + 0x28);
    const size_t sections = pe + 24 + (le32(image, pe + 20) & 0xFFFF);
    size_t entryAt = 0;
    for (uint32_t k = 0; k < (le32(image, pe + 6) & 0xFFFF); ++k) {
        const size_t header = sections + 40 * k;
        const uint32_t rva = le32(image, header + 12);
        if (entry >= rva && entry - rva < le32(image, header + 16))
            entryAt = le32(image, header + 20) + (entry - rva);
    }
    ASSERT_NE(entryAt, 0u);
    image[entryAt] = '\xFF';
    image[entryAt + 1] = '\xEB'; // a far jump with a register operand, which no processor takes

    const auto path = std::filesystem::temp_directory_path() / ("pelizo-far-jump-" + std::to_string(getpid()));
    std::ofstream(path, std::ios::binary) << image;
    const CommandRun r = cli(path.string() + " --proc SkinH_AttachRes");
    std::filesystem::remove(path);
    EXPECT_EQ(r.exitCode, 1); // not loaded, and the command itself ended normally
    EXPECT_EQ(r.out, "");
}

} // namespace
