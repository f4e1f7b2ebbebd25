// Where the program keeps what it writes for the user (the browser's
// profile, the watch history, the preferences): folders of this user's own,
// with sound fallbacks when the environment names no usable home.
#pragma once

#include <functional>
#include <string>

namespace pelizo {

// `lookup(variable)` answers an environment variable ("" when unset);
// `accountHome` is the home the password database gives ("" when none).
// The first that fits: $XDG_DATA_HOME/pelizo (an absolute path),
// $HOME/.local/share/pelizo (HOME an absolute, writable folder other than
// the root), the account's home the same way, $XDG_RUNTIME_DIR/pelizo, else
// /tmp/pelizo-UID.
std::string dataFolderFrom(const std::function<std::string(const char* variable)>& lookup,
                           const std::string& accountHome);

// Where the preferences go: $XDG_CONFIG_HOME/pelizo (an absolute path), else
// .config/pelizo in the first usable home (HOME, then the account's, as
// above), else `dataFolder` itself.
std::string configFolderFrom(const std::function<std::string(const char* variable)>& lookup,
                             const std::string& accountHome, const std::string& dataFolder);

// Makes `path` and any missing folder above it, each readable by this user
// alone. True when `path` is then a real folder (not a link) owned by this
// user, which this user may write in, with mode 0700 (a folder of this
// user's that was more open is closed to others). Whatever answers false
// is someone else's, or unusable: nothing is to be written there.
bool ensurePrivateFolder(const std::string& path);

// The same test without making or changing anything: true when `path` is a
// real folder of this user's that no one else may write in.
bool isPrivateFolder(const std::string& path);

// Makes `file` empty, readable and writable by this user alone, when there
// is none; a file already there is left as it is. False when a link or
// anything but a regular file of this user's stands there, or the file
// cannot be made.
bool ensurePrivateFile(const std::string& file);

// The folder holding `file`: everything before its last slash ("/" for a
// file at the root, "" for a bare name).
std::string folderOf(const std::string& file);

// The home folder the password database gives for this process's user.
std::string accountHomeFolder();

} // namespace pelizo
