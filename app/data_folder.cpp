/*
 * Chooses the folders the program writes to, from environment values and the password database,
 * and then makes or checks them so that they belong to this user alone. dataFolderFrom and
 * configFolderFrom try their candidates in a fixed order and test each home with isHome.
 * ensurePrivateFolder and isPrivateFolder open the final folder without following links and judge
 * the opened descriptor, which Descriptor closes on every return. ensurePrivateFile either creates
 * a file exclusively or accepts an existing regular file of this user's. folderOf cuts a path at
 * its last slash, and accountHomeFolder reads the home with a reentrant lookup.
 */
#include "app/data_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pelizo {
namespace {

bool isAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// True only for an absolute path that stat reports as a folder, where this process may both write
// and enter. stat follows links, so a link to such a folder also passes.
bool isWritableFolder(const std::string& path)
{
    struct stat info {};
    return isAbsolute(path) && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
        && ::access(path.c_str(), W_OK | X_OK) == 0;
}

// "/" or "//" as a home would put the data at the root of the file system.
bool isHome(const std::string& path)
{
    // find_first_not_of('/') gives npos for "", "/", "//" and the like, so these are rejected
    // before any file-system check.
    return path.find_first_not_of('/') != std::string::npos && isWritableFolder(path);
}

// A descriptor closed on every path.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// `path` without the slashes it ends in: a trailing slash would have the
// kernel follow a link the path ends in.
std::string withoutTrailingSlashes(std::string path)
{
    // The loop stops at one character so that "/" stays "/" instead of becoming empty; "/a//"
    // becomes "/a".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The folder itself, never a link in its place; -1 when it is not a folder.
int openFolderNoFollow(const std::string& path)
{
    // O_NOFOLLOW makes the open fail when the last component is a link, and O_DIRECTORY makes it
    // fail when that component is anything but a folder.
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

std::string dataFolderFrom(const std::function<std::string(const char* variable)>& lookup,
                           const std::string& accountHome)
{
    // A lookup function that is empty reads as every variable being unset.
    const auto value = [&lookup](const char* name) { return lookup ? lookup(name) : std::string(); };
    if (const std::string data = value("XDG_DATA_HOME"); isAbsolute(data))
        return data + "/pelizo";
    // HOME is tried before the account's home, and an unusable one falls through to the next
    // candidate.
    for (const std::string& home : {value("HOME"), accountHome})
        if (isHome(home))
            return home + "/.local/share/pelizo";
    if (const std::string runtime = value("XDG_RUNTIME_DIR"); isWritableFolder(runtime))
        return runtime + "/pelizo";
    // This last resort is not checked here; a real user ID of 1000 gives /tmp/pelizo-1000.
    return "/tmp/pelizo-" + std::to_string(::getuid());
}

std::string configFolderFrom(const std::function<std::string(const char* variable)>& lookup,
                             const std::string& accountHome, const std::string& dataFolder)
{
    const auto value = [&lookup](const char* name) { return lookup ? lookup(name) : std::string(); };
    if (const std::string config = value("XDG_CONFIG_HOME"); isAbsolute(config))
        return config + "/pelizo";
    for (const std::string& home : {value("HOME"), accountHome})
        if (isHome(home))
            return home + "/.config/pelizo";
    // With no config variable and no usable home, the preferences share the data folder.
    return dataFolder;
}

bool ensurePrivateFolder(const std::string& given)
{
    if (!isAbsolute(given))
        return false;
    const std::string path = withoutTrailingSlashes(given);
    // Each ancestor is made in turn: for "/a/b/c" the loop tries "/a" and then "/a/b", and the
    // next line makes "/a/b/c". Failures such as EEXIST are ignored, because the checks on the
    // opened folder decide the answer.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        (void)::mkdir(path.substr(0, slash).c_str(), 0700);
    (void)::mkdir(path.c_str(), 0700);
    // What is checked is what was opened: a folder swapped for a link after
    // the check is not the one changed.
    const Descriptor folder(openFolderNoFollow(path));
    struct stat info {};
    // Ownership is compared with the effective user ID, the ID that owns the folders this process
    // makes.
    if (!folder.valid() || ::fstat(folder.get(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    // Masking with 07777 keeps the setuid, setgid and sticky bits, so any of them being set also
    // leads to fchmod; a folder already at exactly 0700 is left as it is.
    if ((info.st_mode & 07777) != 0700 && ::fchmod(folder.get(), 0700) != 0)
        return false;
    // This last check goes by path again and uses the real user's rights.
    return ::access(path.c_str(), W_OK | X_OK) == 0;
}

bool isPrivateFolder(const std::string& given)
{
    if (!isAbsolute(given))
        return false;
    const Descriptor folder(openFolderNoFollow(withoutTrailingSlashes(given)));
    struct stat info {};
    // Unlike ensurePrivateFolder, this test lets group and others read; only their write bits make
    // it fail.
    return folder.valid() && ::fstat(folder.get(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool ensurePrivateFile(const std::string& file)
{
    if (file.empty())
        return false;
    // O_EXCL with O_CREAT fails with EEXIST when anything already has the name, a dangling link
    // included, so success means this call made the file, with mode 0600 or less after umask.
    Descriptor made(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (made.valid())
        return true;
    if (errno != EEXIST)
        return false;
    struct stat info {};
    // lstat reports a link as a link rather than as its target, so S_ISREG turns it down; the
    // owner is compared with the effective user ID.
    return ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

std::string folderOf(const std::string& file)
{
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return {};
    // "/x" gives "/", and "a/b/c" gives "a/b".
    return slash == 0 ? std::string("/") : file.substr(0, slash);
}

std::string accountHomeFolder()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when there is no fixed limit, and 16384 bytes are used then. A buffer
    // that is too small makes getpwuid_r fail, which also gives "".
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir;
}

} // namespace pelizo
