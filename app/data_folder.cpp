#include "app/data_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pelizo {
namespace {

bool isAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

bool isWritableFolder(const std::string& path)
{
    struct stat info {};
    return isAbsolute(path) && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
        && ::access(path.c_str(), W_OK | X_OK) == 0;
}

// "/" or "//" as a home would put the data at the root of the file system.
bool isHome(const std::string& path)
{
    return path.find_first_not_of('/') != std::string::npos && isWritableFolder(path);
}

} // namespace

std::string dataFolderFrom(const std::function<std::string(const char* variable)>& lookup,
                           const std::string& accountHome)
{
    const auto value = [&lookup](const char* name) { return lookup ? lookup(name) : std::string(); };
    if (const std::string data = value("XDG_DATA_HOME"); isAbsolute(data))
        return data + "/pelizo";
    for (const std::string& home : {value("HOME"), accountHome})
        if (isHome(home))
            return home + "/.local/share/pelizo";
    if (const std::string runtime = value("XDG_RUNTIME_DIR"); isWritableFolder(runtime))
        return runtime + "/pelizo";
    return "/tmp/pelizo-" + std::to_string(::getuid());
}

bool ensurePrivateFolder(const std::string& path)
{
    if (!isAbsolute(path))
        return false;
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        (void)::mkdir(path.substr(0, slash).c_str(), 0700);
    (void)::mkdir(path.c_str(), 0700);
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()
        && ::access(path.c_str(), W_OK | X_OK) == 0;
}

std::string accountHomeFolder()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir;
}

} // namespace pelizo
