// Where the program keeps what it writes for the user (the browser's
// profile): the XDG data folder, with sound fallbacks when the environment
// names no usable home.
#pragma once

#include <functional>
#include <string>

namespace pelizo {

// `lookup(variable)` answers an environment variable ("" when unset);
// `accountHome` is the home the password database gives ("" when none).
// The first that fits: $XDG_DATA_HOME/pelizo (an absolute path),
// $HOME/.local/share/pelizo (HOME an absolute, writable folder), the account's
// home the same way, $XDG_RUNTIME_DIR/pelizo, else /tmp/pelizo-UID.
std::string dataFolderFrom(const std::function<std::string(const char* variable)>& lookup,
                           const std::string& accountHome);

// Makes `path` and any missing folder above it, each readable by this user
// alone; true when `path` is then a real folder (not a link) of this user's.
bool ensurePrivateFolder(const std::string& path);

// The home folder the password database gives for this process's user.
std::string accountHomeFolder();

} // namespace pelizo
