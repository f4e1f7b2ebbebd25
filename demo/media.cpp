#include "demo/media.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace pelizo::demo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMediaFromPrefix = "share/pelizo-demo/media";
// How far up from the program's folder the data may stand: bin/ of an
// installation is one step below its prefix, a test program of the build tree
// at most three below the build folder.
constexpr int kLevelsUp = 4;

std::string readWhole(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Videos {
    std::string plain;
    std::string fragmented;
    std::string trial;
};

const Videos& videos()
{
    static const Videos loaded = [] {
        Videos v;
        const std::string folder = demoMediaFolder();
        if (!folder.empty()) {
            v.plain = readWhole(fs::path(folder) / "demo.mp4");
            v.fragmented = readWhole(fs::path(folder) / "demo-fragmented.mp4");
            v.trial = trialClipOf(v.fragmented, kTrialClipSeconds);
        }
        return v;
    }();
    return loaded;
}

} // namespace

std::string demoMediaFolder()
{
    std::error_code error;
    fs::path dir = fs::read_symlink("/proc/self/exe", error).parent_path();
    if (error)
        return {};
    for (int level = 0; level <= kLevelsUp && !dir.empty(); ++level) {
        const fs::path candidate = dir / kMediaFromPrefix;
        if (fs::is_regular_file(candidate / "demo.mp4", error))
            return candidate.string();
        if (dir == dir.root_path())
            break;
        dir = dir.parent_path();
    }
    return {};
}

std::string trialClipOf(std::string_view fragmented, int fragments)
{
    // Top-level boxes: a 32-bit size and a type; the header and the movie
    // box come first, then a fragment (moof) and its data (mdat) a second.
    std::string clip;
    size_t at = 0;
    int begun = 0;
    while (at + 8 <= fragmented.size()) {
        const auto byte = [&](size_t n) {
            return static_cast<uint32_t>(static_cast<unsigned char>(fragmented[at + n]));
        };
        const size_t size = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        const std::string_view type = fragmented.substr(at + 4, 4);
        if (size < 8 || size > fragmented.size() - at)
            return {}; // not a file this cut understands
        if (type == "moof" && ++begun > fragments)
            break;
        if (type == "mfra")
            break; // the index of the whole file: not the clip's
        clip.append(fragmented.substr(at, size));
        at += size;
    }
    return begun > 0 ? clip : std::string();
}

std::string_view demoVideo(std::string_view name)
{
    if (name == "demo.mp4")
        return videos().plain;
    if (name == "demo-fragmented.mp4")
        return videos().fragmented;
    if (name == "trial.mp4")
        return videos().trial;
    return {};
}

} // namespace pelizo::demo
