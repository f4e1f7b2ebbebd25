// pelizo-cli image end to end: the real CLI on the engine image the build
// made, and on a file that is no image.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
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
    EXPECT_EQ(r.out.rfind("{\"loaded\": true, \"relocated\": false, \"baseAddress\": 268435456, \"entryPoint\": ", 0), 0u)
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

} // namespace
