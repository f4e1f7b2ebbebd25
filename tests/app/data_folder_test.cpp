/*
 * Checks how the data and preferences folders are chosen from a fixed environment, and how private
 * folders and files are made or refused on real disk. Each environment is a map read through a
 * lookup lambda, so no test touches the process's own variables; the account's home is passed
 * beside it. The disk tests build everything inside a ScratchFolder and read modes back with
 * lstat, so a link in a tested place is seen as a link, not as what it points to.
 */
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
        // mkdtemp replaces the trailing XXXXXX in place and creates the folder; if it fails, path
        // is left empty.
        std::string pattern = (fs::temp_directory_path() / "pelizo-data-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchFolder()
    {
        // Errors go into an error_code so the destructor never throws.
        std::error_code ignored;
        // Owner permissions are restored on the top folder first so remove_all can enter it even
        // if a test changed its mode.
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
    // The last fallback name carries the real user id, so it is read at run time; for uid 1000 it
    // would be /tmp/pelizo-1000.
    const std::string uid = std::to_string(::getuid());
    // The cases trace the order of choice: an absolute XDG_DATA_HOME as given, then HOME if it
    // names a folder that exists and is not slashes alone, then the account's home, then
    // XDG_RUNTIME_DIR, then the folder under /tmp. With HOME "/" and account home "/" both homes
    // fall through, and with no runtime folder set the answer is /tmp/pelizo-<uid>.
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
        // A name missing from the map reads as an empty string, so an unset and an empty variable
        // look alike to the code under test.
        const auto lookup = [&c](const char* name) {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? std::string() : found->second;
        };
        EXPECT_EQ(dataFolderFrom(lookup, c.accountHome), c.expected) << c.name;
    }
}

// The preferences take the same homes as the data: HOME "/" or one that is
// not a writable folder is no home, and with none they go with the data.
TEST(DataFolder, ConfigFolderTakesTheSameHomes)
{
    const ScratchFolder home;
    const ScratchFolder account;
    // HOME "/" is passed over just like a missing HOME; when the account's home is empty too, the
    // third argument, the data folder, comes back unchanged.
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        std::string accountHome;
        std::string expected;
    } cases[] = {
        {"XDG_CONFIG_HOME first",
         {{"XDG_CONFIG_HOME", "/config"}, {"HOME", home.path}},
         account.path,
         "/config/pelizo"},
        {"HOME", {{"HOME", home.path}}, account.path, home.path + "/.config/pelizo"},
        {"HOME the root", {{"HOME", "/"}}, account.path, account.path + "/.config/pelizo"},
        {"HOME missing on disk", {{"HOME", home.path + "/gone"}}, account.path, account.path + "/.config/pelizo"},
        {"no home at all", {{"HOME", "/"}}, "", "/data/pelizo"},
    };
    for (const auto& c : cases) {
        const auto lookup = [&c](const char* name) {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? std::string() : found->second;
        };
        EXPECT_EQ(configFolderFrom(lookup, c.accountHome, "/data/pelizo"), c.expected) << c.name;
    }
}

namespace {

unsigned modeOf(const std::string& path)
{
    struct stat info {};
    // lstat does not follow links; masking with 07777 keeps the permission bits and drops the file
    // type, and a path that cannot be read gives 0.
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

// What is made private, and what is refused: a link in the folder's place
// (followed by nothing, changed through nothing), someone else's folder, a
// file in the way.
TEST(DataFolder, PrivateFolderIsMadeOrRefused)
{
    const ScratchFolder scratch;
    const std::string own = scratch.path + "/own";
    ASSERT_EQ(::mkdir(own.c_str(), 0755), 0);
    // mkdir's mode is cut by the umask, so chmod sets the exact mode the later checks compare
    // against.
    ASSERT_EQ(::chmod(own.c_str(), 0755), 0);
    const std::string planted = scratch.path + "/planted";
    // The link points at own, so refusing it can be checked by own's mode staying 0755.
    fs::create_symlink(own, planted);
    const std::string file = scratch.path + "/file";
    fclose(fopen(file.c_str(), "w"));
    const std::string others = scratch.path + "/others";
    ASSERT_EQ(::mkdir(others.c_str(), 0777), 0);
    // As with own, chmod makes the mode exact whatever the umask.
    ASSERT_EQ(::chmod(others.c_str(), 0777), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        // Only root may change an owner, so the someone-else's-folder checks run only as root.
        ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
    }

    // The second case repeats the first path to check that an existing folder is accepted; both
    // link cases come before own so the check at own shows nothing was changed through the link.
    struct Case {
        const char* name;
        std::string path;
        bool made;
    } cases[] = {
        {"made, with the folders above it", scratch.path + "/a/b/pelizo", true},
        {"already there", scratch.path + "/a/b/pelizo", true},
        {"a planted link", planted, false},
        {"a planted link, written with a slash", planted + "/", false},
        {"this user's, open to others", own, true},
        {"a file in the way", file, false},
        {"a relative path", "relative/pelizo", false},
    };
    for (const auto& c : cases) {
        if (c.path == own) {
            EXPECT_EQ(modeOf(own), 0755u); // nothing changed through the link
        }
        EXPECT_EQ(ensurePrivateFolder(c.path), c.made) << c.name;
        if (c.made) {
            EXPECT_EQ(modeOf(c.path), 0700u) << c.name;
        }
    }
    // The folder made above pelizo is private as well, not only the last one.
    EXPECT_EQ(modeOf(scratch.path + "/a"), 0700u);
    if (root) {
        EXPECT_FALSE(ensurePrivateFolder(others)); // someone else's
        EXPECT_EQ(modeOf(others), 0777u);
    }

    // The look alone changes nothing: a folder no one else writes in passes.
    ASSERT_EQ(::chmod(own.c_str(), 0755), 0);
    // isPrivateFolder only looks: 0755 passes and the mode stays as it was.
    EXPECT_TRUE(isPrivateFolder(own));
    EXPECT_EQ(modeOf(own), 0755u);
    ASSERT_EQ(::chmod(own.c_str(), 0777), 0);
    EXPECT_FALSE(isPrivateFolder(own));
    EXPECT_FALSE(isPrivateFolder(planted));
    EXPECT_FALSE(isPrivateFolder(scratch.path + "/missing"));
    if (root) {
        EXPECT_FALSE(isPrivateFolder(others));
    }
}

TEST(DataFolder, PrivateFileIsMadeOrRefused)
{
    const ScratchFolder scratch;
    const std::string made = scratch.path + "/pelizo.conf";
    ASSERT_TRUE(ensurePrivateFile(made));
    // A newly made file gets 0600.
    EXPECT_EQ(modeOf(made), 0600u);
    // One already there is kept as it is.
    const std::string kept = scratch.path + "/kept.conf";
    FILE* f = fopen(kept.c_str(), "w");
    fputs("[window]\n", f);
    fclose(f);
    ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
    EXPECT_TRUE(ensurePrivateFile(kept));
    EXPECT_EQ(modeOf(kept), 0640u);
    // Nine bytes, the length of "[window]\n", show the existing file was neither truncated nor
    // rewritten.
    EXPECT_EQ(fs::file_size(kept), 9u);
    // A link is neither followed nor taken, a folder not a file.
    const std::string link = scratch.path + "/link.conf";
    fs::create_symlink(scratch.path + "/target.conf", link);
    EXPECT_FALSE(ensurePrivateFile(link));
    // The link points at a file that does not exist; it still does not exist afterwards, so the
    // link was not followed to create it.
    EXPECT_FALSE(fs::exists(scratch.path + "/target.conf"));
    EXPECT_FALSE(ensurePrivateFile(scratch.path));
}
