#include "demo/media.h"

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
};

const Videos& videos()
{
    static const Videos loaded = [] {
        Videos v;
        const std::string folder = demoMediaFolder();
        if (!folder.empty()) {
            v.plain = readWhole(fs::path(folder) / "demo.mp4");
            v.fragmented = readWhole(fs::path(folder) / "demo-fragmented.mp4");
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

std::string_view demoVideo(std::string_view name)
{
    if (name == "demo.mp4")
        return videos().plain;
    if (name == "demo-fragmented.mp4")
        return videos().fragmented;
    return {};
}

} // namespace pelizo::demo
