#include "app/data_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace pelizo;
namespace fs = std::filesystem;

namespace {

// A folder of its own under the system's temporary folder, gone afterwards.
struct ScratchFolder {
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "pelizo-data-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::permissions(path, fs::perms::owner_all, ignored);
        fs::remove_all(path, ignored);
    }
    std::string path;
};

} // namespace

TEST(DataFolder, FirstUsablePlaceWins)
{
    const ScratchFolder home;
    const ScratchFolder account;
    const ScratchFolder runtime;
    const std::string uid = std::to_string(::getuid());
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        std::string accountHome;
        std::string expected;
    } cases[] = {
        {"XDG_DATA_HOME first", {{"XDG_DATA_HOME", "/data"}, {"HOME", home.path}}, account.path, "/data/pelizo"},
        {"a relative XDG_DATA_HOME is ignored",
         {{"XDG_DATA_HOME", "data"}, {"HOME", home.path}},
         "",
         home.path + "/.local/share/pelizo"},
        {"HOME", {{"HOME", home.path}}, account.path, home.path + "/.local/share/pelizo"},
        {"HOME unset: the account's home", {}, account.path, account.path + "/.local/share/pelizo"},
        {"HOME of slashes alone", {{"HOME", "//"}}, account.path, account.path + "/.local/share/pelizo"},
        {"HOME missing on disk", {{"HOME", home.path + "/gone"}}, account.path, account.path + "/.local/share/pelizo"},
        {"no home: the runtime folder", {{"XDG_RUNTIME_DIR", runtime.path}}, "", runtime.path + "/pelizo"},
        {"no home, no runtime folder", {{"HOME", "/"}}, "/", "/tmp/pelizo-" + uid},
    };
    for (const auto& c : cases) {
        const auto lookup = [&c](const char* name) {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? std::string() : found->second;
        };
        EXPECT_EQ(dataFolderFrom(lookup, c.accountHome), c.expected) << c.name;
    }
}

TEST(DataFolder, PrivateFolderIsMadeOrRefused)
{
    const ScratchFolder scratch;
    const std::string nested = scratch.path + "/a/b/pelizo";
    ASSERT_TRUE(ensurePrivateFolder(nested));
    struct stat info {};
    ASSERT_EQ(::stat(nested.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(ensurePrivateFolder(nested)); // already there

    // A link planted where the folder should be is not followed.
    const std::string planted = scratch.path + "/planted";
    fs::create_symlink(scratch.path + "/a", planted);
    EXPECT_FALSE(ensurePrivateFolder(planted));
    // A file in the way, or a relative path.
    const std::string file = scratch.path + "/file";
    fclose(fopen(file.c_str(), "w"));
    EXPECT_FALSE(ensurePrivateFolder(file));
    EXPECT_FALSE(ensurePrivateFolder("relative/pelizo"));
}
